// Choosing folders: through the desktop's file chooser portal when the
// session bus has one (a stand-in answers here, on the test's own bus), else
// the app's own chooser in the app's look; either starts in home.

#include "language/L.h"
#include "platform/Defaults.h"
#include "testing/TempDir.h"
#include "ui/dialogs/DestinationPicker.h"
#include "ui/dialogs/FolderChooser.h"
#include "ui/kit/OT.h"
#include "ui/kit/OTWindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// The FileChooser part of xdg-desktop-portal as its interface describes it:
// OpenFile answers with a request object, then that object's Response signal
// carries the outcome.
class PortalStandIn final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.FileChooser")
public:
    // The outcome the next Response will carry: 0 for a choice made, 1 for a cancelled one. Set it
    // and uris before the chooser is opened.
    uint code = 0;
    QStringList uris;
    // What the last call asked for, kept so that the test can check the options it was sent.
    QVariantMap asked;
    QString title;
    int calls = 0;

public Q_SLOTS:
    // Qt matches this slot to the D-Bus method by name and arguments. The trailing QDBusMessage is
    // not part of the call's signature; Qt fills it in, and it tells who is calling.
    QDBusObjectPath OpenFile(const QString&, const QString& heading, const QVariantMap& options, const QDBusMessage& message) {
        ++calls;
        title = heading;
        asked = options;
        auto bus = QDBusConnection::sessionBus();
        // Falls back on this connection's own name when the message names no sender.
        QString sender = message.service().isEmpty() ? bus.baseService() : message.service();
        // Follows the portal's rule for request paths: the colon goes and dots become underscores,
        // so ":1.42" gives "1_42". The caller can then work out the path from its own name and its
        // token.
        sender = sender.mid(1).replace(u'.', u'_');
        const QString path = u"/org/freedesktop/portal/desktop/request/%1/%2"_s.arg(sender, options.value(u"handle_token"_s).toString());
        QTimer::singleShot(20, this, [this, path] {
            QDBusMessage response = QDBusMessage::createSignal(path, u"org.freedesktop.portal.Request"_s, u"Response"_s);
            // The code goes out as an unsigned number followed by a map, the two arguments a
            // Response signal has.
            response << code << QVariantMap{{u"uris"_s, uris}};
            QDBusConnection::sessionBus().send(response);
        });
        return QDBusObjectPath(path);
    }
};

// Keeps the event loop turning while it waits, since timers and D-Bus messages are delivered only
// then. The condition is asked once more at the end, so a result that comes with the deadline
// still counts.
bool waitFor(const std::function<bool()>& done, int ms = 5000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

class FolderChooserTest : public ::testing::Test {
protected:
    // A name of this process's own: tests running side by side share the bus.
    void SetUp() override {
        FolderChooser::setPortalServiceForTesting(u"org.freedesktop.portal.Desktop.test%1"_s.arg(QCoreApplication::applicationPid()));
    }
    void TearDown() override {
        auto bus = QDBusConnection::sessionBus();
        bus.unregisterObject(u"/org/freedesktop/portal/desktop"_s);
        // Must come before the name is reset below, as portalService() has to give the name this
        // test registered.
        bus.unregisterService(FolderChooser::portalService());
        FolderChooser::setPortalServiceForTesting({});
    }
    bool startPortal(PortalStandIn& portal) {
        auto bus = QDBusConnection::sessionBus();
        // The object goes on the bus before the name does, so whoever sees the name finds
        // something that answers. False means no bus, or a registration that was refused.
        return bus.isConnected() && bus.registerObject(u"/org/freedesktop/portal/desktop"_s, &portal, QDBusConnection::ExportAllSlots) &&
               bus.registerService(FolderChooser::portalService());
    }
};

TEST_F(FolderChooserTest, TheDesktopsPortalAsksForFoldersFromHome) {
    PortalStandIn portal;
    ASSERT_TRUE(startPortal(portal)) << "no session bus for the test";
    ASSERT_TRUE(FolderChooser::portalAvailable());
    struct Case {
        const char* name;
        uint code;
        QStringList uris;
        std::vector<std::string> expected;
    };
    // The first case also checks decoding: "work%20tree" must arrive as "work tree". The cancelled
    // case still carries a folder, so the code, and not an empty list, must decide that nothing
    // was chosen.
    for (const Case& c : {Case{"two chosen", 0, {u"file:///home/u/Code"_s, u"file:///srv/work%20tree"_s}, {"/home/u/Code", "/srv/work tree"}},
                          Case{"cancelled", 1, {u"file:///home/u/Code"_s}, {}}}) {
        SCOPED_TRACE(c.name);
        portal.code = c.code;
        portal.uris = c.uris;
        QWidget window;
        // Unset means no answer yet, while an empty list is an answer too, the one a cancelled
        // choice gives.
        std::optional<std::vector<std::string>> chosen;
        FolderChooser::choose(&window, {u"Choose the folders"_s, u"Add"_s, true, {}}, [&](std::vector<std::string> folders) {
            chosen = std::move(folders);
        });
        EXPECT_FALSE(chosen.has_value()) << "answered from inside the call";
        ASSERT_TRUE(waitFor([&] { return chosen.has_value(); }));
        EXPECT_EQ(*chosen, c.expected);
        EXPECT_EQ(portal.title, u"Choose the folders"_s);
        EXPECT_TRUE(portal.asked.value(u"directory"_s).toBool());
        EXPECT_TRUE(portal.asked.value(u"multiple"_s).toBool());
        EXPECT_EQ(portal.asked.value(u"accept_label"_s).toString(), u"Add"_s);
        // The portal takes this option as raw bytes ending in a zero byte, not as a string, hence
        // the byte added to the home path.
        EXPECT_EQ(portal.asked.value(u"current_folder"_s).toByteArray(), QDir::homePath().toUtf8() + '\0');
        // No chooser of the app's own besides the desktop's.
        EXPECT_EQ(window.findChild<QFileDialog*>(), nullptr);
    }
    EXPECT_EQ(portal.calls, 2);
}

TEST_F(FolderChooserTest, WithoutAPortalTheAppsOwnChooserStartsInHomeInTheAppsLook) {
    ASSERT_FALSE(FolderChooser::portalAvailable()) << "the test's bus has a portal of its own";
    for (bool dark : {true, false}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        OT::apply(dark ? OT::Look::dark : OT::Look::light);
        QWidget window;
        OTWindow::style(&window);
        window.show();
        std::optional<std::vector<std::string>> chosen;
        const QString guidance = u"Choose the folders where you keep code. They're only read."_s;
        FolderChooser::choose(&window, {u"Add Folders"_s, u"Add"_s, true, guidance},
                              [&](std::vector<std::string> folders) { chosen = std::move(folders); });
        QFileDialog* panel = nullptr;
        // The lambda also stores the dialog it finds in panel, so the checks below rely on this
        // wait having succeeded.
        ASSERT_TRUE(waitFor([&] { return (panel = window.findChild<QFileDialog*>()) != nullptr && panel->isVisible(); }));
        // A short title on the window; the sentence inside, where it is read.
        EXPECT_EQ(panel->windowTitle(), u"Add Folders"_s);
        auto* inside = panel->findChild<QLabel*>(u"folderChooser.guidance"_s);
        ASSERT_NE(inside, nullptr);
        EXPECT_EQ(inside->text(), guidance);
        EXPECT_TRUE(inside->isVisibleTo(panel));
        // Both sides are resolved first, so a home folder reached through a symbolic link still
        // compares equal.
        EXPECT_EQ(QDir(panel->directory()).canonicalPath(), QDir(QDir::homePath()).canonicalPath());
        // A native dialog would not be drawn by Qt, so neither the app's palette nor the guidance
        // label would show in it.
        EXPECT_TRUE(panel->testOption(QFileDialog::DontUseNativeDialog));
        const QColor fill = panel->palette().color(QPalette::Window);
        EXPECT_EQ(fill, OT::background().pick(dark)) << fill.name().toStdString();
        // Closing without a choice must still call back, with an empty list, so the caller is not
        // left waiting.
        panel->reject();
        ASSERT_TRUE(waitFor([&] { return chosen.has_value(); }));
        EXPECT_TRUE(chosen->empty());
        // The look is shared by the whole process, so it is put back for whatever runs next.
        OT::apply(OT::Look::system);
    }
}

// The archive and back-up dialogs' "Choose a Folder…" asks through the same
// chooser, the desktop's portal first, under a short title; the folder
// chosen joins the menu, chosen.
TEST_F(FolderChooserTest, ChooseAFolderOfTheSaveToMenuAsksThroughTheOneChooser) {
    PortalStandIn portal;
    ASSERT_TRUE(startPortal(portal)) << "no session bus for the test";
    // The menu entry and the title are compared word for word, so the language is fixed for this
    // test.
    L::ScopedLanguageForTesting english(false);
    testing_support::TempDir picked;
    portal.uris = {QUrl::fromLocalFile(QString::fromStdString(picked.path())).toString()};
    testing_support::TempDir storeFolder;
    // The settings live in a temporary folder, so the remembered choice does not touch the user's
    // own.
    auto store = std::make_shared<platform::Defaults>("com.ostrel.zoru", storeFolder.path());
    QWidget window;
    int syncTold = 0;
    auto* picker = new DestinationPicker(store, {}, nullptr, ZoruSync::Notes{[&] { ++syncTold; }, {}});
    auto* column = new QVBoxLayout(&window);
    column->addWidget(picker);
    window.show();
    // Were a modal chooser of its own to open, it is closed, so the test ends.
    QTimer::singleShot(3000, &window, [] {
        if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    });
    QComboBox* menu = picker->popup();
    ASSERT_EQ(menu->itemText(menu->count() - 1), u"Choose a Folder…"_s);
    // Qt emits activated only when a user picks an entry, not when code changes the index, so the
    // test emits it itself.
    emit menu->activated(menu->count() - 1);
    // Needs the whole round trip: the portal's delayed answer, its file URL turned back into a
    // path, and the picker taking that folder as its choice.
    ASSERT_TRUE(waitFor([&] { return picker->chosen() && picker->chosen()->folder == picked.path(); }))
        << "asked the portal " << portal.calls << " times";
    EXPECT_EQ(portal.calls, 1);
    EXPECT_EQ(portal.title, u"Choose a Folder"_s);
    EXPECT_FALSE(portal.asked.value(u"multiple"_s).toBool());
    EXPECT_EQ(menu->currentIndex(), 0);
    EXPECT_EQ(syncTold, 1) << "the remembered choice is synced";
}

}  // namespace

#include "folder_chooser_test.moc"
