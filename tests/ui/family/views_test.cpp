// The family's views on the offscreen platform: the sign-in view against the
// emulated bar, the trusted apps list, the connect sheet and a followed window.

#include "config/AppConfig.h"
#include "family/core/BarSSO.h"
#include "family/core/Trust.h"
#include "ui/family/OTConnectSheet.h"
#include "ui/family/OTRoomKeeper.h"
#include "ui/family/OTSignIn.h"
#include "ui/family/OTTrustedAppsList.h"
#include "language/L.h"
#include "platform/Defaults.h"
#include "testing/BarEmulator.h"
#include "testing/TempDir.h"
#include "tests/family/FamilyDoubles.h"
#include "ui/kit/Kit.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using family::OstrelBarSSO;
using testing_support::BarEmulator;

namespace {

// Runs the event loop in 10 ms slices, so queued socket and widget work can move on while the test
// waits, and gives up after 300 rounds, about three seconds. The condition is called again for the
// result, so it must be cheap to repeat and must not change what it tests.
bool waitUntil(const std::function<bool()>& condition) {
    for (int i = 0; i < 300 && !condition(); ++i) QTest::qWait(10);
    return condition();
}

class SignInViewTest : public ::testing::Test {
protected:
    SignInViewTest() : bar(stores.folder() / "bar.sock") {
        // Each callback is inert: the optional ones answer nothing and the grant handler drops its
        // arguments. A test therefore learns of a sign-in through the view's own hooks, not
        // through these.
        OstrelBarSSO::start("zoru", {[] { return std::optional<std::string>(); }, [] { return false; },
                                     [] { return std::optional<platform::TimePoint>(); },
                                     [](const OstrelBarSSO::Grant&, const std::optional<nlohmann::json>&) {}, [] {}},
                            {stores.standardStore(), bar.socketPath(), family_test::permissivePeer}, false);
    }
    // Must stay declared before the bar, whose initialiser calls stores.folder() for its socket
    // path. Members are built in declaration order and destroyed in reverse, so the bar also goes
    // before the stores.
    family_test::ScopedFamilyStores stores;
    BarEmulator bar;
};

TEST_F(SignInViewTest, TheLaterButtonSitsJustAboveTheStatusLine) {
    family::OTSignIn plain(u"Ostrel Zoru"_s, u"Why"_s);
    family::OTSignIn withLater(u"Ostrel Zoru"_s, u"Why"_s, {}, u"Later"_s);
    // Layout items that hold no widget, such as spacers, are skipped, so the positions checked
    // below count widgets and not layout slots.
    auto widgets = [](family::OTSignIn& view) {
        std::vector<QWidget*> list;
        for (int i = 0; i < view.stack()->count(); ++i)
            if (auto* w = view.stack()->itemAt(i)->widget()) list.push_back(w);
        return list;
    };
    EXPECT_EQ(widgets(plain).size(), 6u);
    auto seven = widgets(withLater);
    // Fatal on a mismatch, because the next lines index up to 6.
    ASSERT_EQ(seven.size(), 7u);
    EXPECT_EQ(seven[5], withLater.laterButton());
    EXPECT_EQ(seven[6], withLater.status());
}

TEST_F(SignInViewTest, TheBarsAccountIsOfferedFirstAndTakenWithoutTheBrowser) {
    family::OTSignIn view(u"Ostrel Zoru"_s, u"Why"_s);
    int browser = 0;
    std::string barEmail;
    view.onSignIn = [&] { ++browser; };
    view.onBarSignedIn = [&](const std::string& email) { barEmail = email; };
    view.show();
    // The bar's account arrives some time after show() returns; the label and tooltip can be
    // checked only once it is there.
    ASSERT_TRUE(waitUntil([&] { return view.bar().has_value(); }));
    EXPECT_EQ(view.button()->text(), u"Continue as Ada"_s);
    EXPECT_EQ(view.button()->toolTip(), u"Sign in as ada@example.com, the account Ostrel Bar uses"_s);
    EXPECT_TRUE(view.anotherButton()->isVisible());
    view.show();
    EXPECT_EQ(bar.requests().size(), 1u) << "asked once per view";

    view.button()->click();
    // The click only starts the exchange. The address comes back later through onBarSignedIn, and
    // the status line is read after that.
    ASSERT_TRUE(waitUntil([&] { return !barEmail.empty(); }));
    EXPECT_EQ(barEmail, "ada@example.com");
    EXPECT_EQ(view.status()->text(), u"Signed in as ada@example.com"_s);
    EXPECT_EQ(browser, 0);

    // The bar refuses: the browser takes over.
    bar.setAccount({false, "", std::nullopt, false, "", std::nullopt, std::nullopt});
    view.button()->click();
    // The count was 0 before this click, so reaching 1 ties the fall-back to the refusal.
    ASSERT_TRUE(waitUntil([&] { return browser == 1; }));
}

TEST_F(SignInViewTest, WaitingOpensTheBrowserAgainAndAFailureColourDoesNotStay) {
    family::OTSignIn view(u"Ostrel Zoru"_s, u"Why"_s);
    int browser = 0;
    view.onSignIn = [&] { ++browser; };
    // Hands the account over directly, without showing the view or asking the bar. With no name
    // given, the label falls back to the address.
    view.setBar(family::OTConnectAccount{std::nullopt, "ada@example.com"});
    EXPECT_EQ(view.button()->text(), u"Continue as ada@example.com"_s);
    view.waiting(true);
    EXPECT_EQ(view.button()->text(), u"Open the sign-in page again"_s);
    EXPECT_TRUE(view.anotherButton()->isHidden());
    // While waiting, the main button goes to onSignIn although a bar account is set.
    view.button()->click();
    EXPECT_EQ(browser, 1);

    view.failed(u"The page did not answer."_s);
    EXPECT_EQ(view.status()->color().light, OT::danger().light);
    // Going from failed to waiting has to replace both the text and the colour: danger before,
    // text3 after.
    view.waiting(true);
    EXPECT_EQ(view.status()->text(), u"Finish signing in in your browser. This window updates by itself."_s);
    EXPECT_EQ(view.status()->color().light, OT::text3().light);
    view.signedIn(std::nullopt);
    EXPECT_EQ(view.status()->text(), u"Signed in"_s);
}

TEST_F(SignInViewTest, NewWordsRelabelTheButtonsButNotTheLaterOne) {
    family::OTSignIn view(u"Ostrel Zoru"_s, u"Why"_s, {}, u"Later"_s);
    // The view is built before the switch, so its starting labels are not made under Arabic.
    L::ScopedLanguageForTesting arabic(true);
    const auto words = L::signInWords(::OTSignIn::domainOf(AppConfig::builtInWebsite));
    view.setWords(words);
    EXPECT_EQ(view.button()->text().toStdString(), words.signIn);
    // Guards the check above: if the Arabic word were the same as the starting label, equality
    // alone would pass even with setWords doing nothing.
    EXPECT_NE(view.button()->text(), u"Sign in with Ostrel"_s);
    // This label was handed in by the caller and is not part of the words, so it stays as given.
    EXPECT_EQ(view.laterButton()->text(), u"Later"_s);
}

class TrustedAppsTest : public ::testing::Test {
protected:
    family_test::ScopedFamilyStores stores;
};

TEST_F(TrustedAppsTest, EverySiblingButTheAppItselfHasABox) {
    EXPECT_EQ(family::OTTrustedAppsList(stores.trust(), "com.ostrel.zoru").ids().size(), 6u);
    // An empty own id matches no sibling, so nothing is left out: 7 boxes, against 6 when the app
    // names itself.
    EXPECT_EQ(family::OTTrustedAppsList(stores.trust(), "").ids().size(), 7u);
    const family::OTTrust trust = stores.trust();
    // Stored before the list is built, so the unchecked box below can come only from the store.
    trust.setTurnedOff("com.ostrel.vault", true);
    family::OTTrustedAppsList list(stores.trust());
    const auto& ids = list.ids();
    // Boxes are addressed by their position in ids(), so each id is turned into an index first.
    auto vault = std::find(ids.begin(), ids.end(), "com.ostrel.vault") - ids.begin();
    auto bar = std::find(ids.begin(), ids.end(), "com.ostrel.bar") - ids.begin();
    EXPECT_EQ(list.box(int(vault))->text(), u"Ostrel Vault"_s);
    EXPECT_FALSE(list.box(int(vault))->isChecked());
    // Only turned-off apps are stored, so an app missing from that list starts out checked.
    EXPECT_TRUE(list.box(int(bar))->isChecked());

    // Recorded first so that unchecking the box has a connection to drop.
    trust.setConnected("com.ostrel.bar", true);
    list.box(int(bar))->setChecked(false);
    // Vault was turned off first, yet bar is listed first: the stored order is not the order of
    // switching off.
    EXPECT_EQ(stores.standard().stringArray(family::OTTrust::offKey),
              (std::vector<std::string>{"com.ostrel.bar", "com.ostrel.vault"}));
    EXPECT_FALSE(trust.hasConnected("com.ostrel.bar"));
    list.box(int(bar))->setChecked(true);
    EXPECT_FALSE(trust.isTurnedOff("com.ostrel.bar"));
    // Indexes outside the list must be ignored. The stored list still holds vault alone, as the
    // re-checked bar has left it.
    list.toggled(99, false);
    list.toggled(-1, false);
    EXPECT_EQ(stores.standard().stringArray(family::OTTrust::offKey), std::vector<std::string>{"com.ostrel.vault"});
}

// Builds the sheet most tests here share, with one reason that has a detail line and one that has
// none. The unnamed result is constructed straight in the caller's variable, which lets a widget,
// which cannot be copied, be returned by value.
family::OTConnectSheet sheet(std::optional<family::OTConnectAccount> account, bool verified) {
    return family::OTConnectSheet(family::OTConnectApp{u"Ostrel Lens"_s, {}}, family::OTConnectApp{u"Ostrel Zoru"_s, {}},
                                  {{u"folder"_s, u"See your projects"_s, std::nullopt},
                                   {u"trash"_s, u"Clean up"_s, u"Only what you pick"_s}},
                                  account, verified);
}

TEST(ConnectSheet, TheAccountDecidesTheChipAndTheButton) {
    struct Row {
        const char* name;
        std::optional<family::OTConnectAccount> account;
        int chipHeight;  // 0: no chip
        QString button;
    } rows[] = {
        {"no account", std::nullopt, 0, u"Connect"_s},
        {"a named account", family::OTConnectAccount{std::string("Ada"), "ada@example.com"}, 48, u"Continue as Ada"_s},
        {"an empty name", family::OTConnectAccount{std::string(""), "ada@example.com"}, 42, u"Continue as ada@example.com"_s},
    };
    // An empty name counts as no name: the button shows the address and the chip is 42 high, not
    // 48.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto view = sheet(row.account, false);
        EXPECT_EQ(view.connectButton()->text(), row.button);
        // Without an account chip() is null, so its height may be read only in the other branch.
        if (row.chipHeight == 0) EXPECT_EQ(view.chip(), nullptr);
        else EXPECT_EQ(view.chip()->height(), row.chipHeight);
    }
}

TEST(ConnectSheet, TheSealShowsOnlyOnTheCallersWord) {
    EXPECT_EQ(family::OTConnectSheet(family::OTConnectApp{u"A"_s, {}}, family::OTConnectApp{u"B"_s, {}}, {}).seal(), nullptr)
        << "off unless the caller says it checked";
    // No account is given here, so the seal depends on the flag alone.
    EXPECT_NE(sheet(std::nullopt, true).seal(), nullptr);
}

TEST(ConnectSheet, EscapeSaysNoAndReturnSaysYesThroughOnAnswer) {
    auto view = sheet(std::nullopt, true);
    std::vector<bool> answers;
    view.onAnswer = [&](bool yes) { answers.push_back(yes); };
    view.show();
    view.activateWindow();
    // The key clicks go to a window, so it has to be active before they are sent.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    QTest::keyClick(&view, Qt::Key_Escape);
    // Goes to the same sheet after Escape: a first answer does not stop it from reporting a
    // second.
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(answers, (std::vector<bool>{false, true}));
}

TEST(ConnectSheet, APictureTakesTheLooksPanelColour) {
    auto view = sheet(std::nullopt, true);
    QImage dark = view.picture(true);
    ASSERT_FALSE(dark.isNull());
    EXPECT_EQ(dark.width(), 600);
    // A pixel this close to the corner shows the panel's fill and not the sheet's content.
    EXPECT_EQ(QColor(dark.pixel(2, 2)), OT::panel().dark);
    EXPECT_TRUE(OT::isDark(&view));
}

// The family's claims come from the suite the window's owner hands in, read
// afresh at every ask; a suite that cannot be read, or none, claims nothing.
TEST(FamilyClaims, AreReadFromTheHandedSuiteAtEveryAsk) {
    testing_support::TempDir folder;
    auto suite = std::make_shared<platform::Defaults>("com.ostrel.shared", folder.path());
    auto claims = family::OTRoomScreens::Claims::family(suite);
    ASSERT_TRUE(claims.values && claims.isRunning);
    EXPECT_EQ(claims.values(), nlohmann::json::object());

    // Written after the claims were made, so finding it below proves they read the suite at the
    // ask and hold no early copy.
    ASSERT_TRUE(suite->set("space.lens", {{"width", 300}, {"edge", "left"}}));
    EXPECT_EQ(claims.values(), suite->snapshot());
    // Counted once the app that claims it runs.
    claims.isRunning = [](const std::string& id) { return id == "lens"; };
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect whole = screen->availableGeometry();
    // Only the left side moves. On a screen 800 wide starting at 0, a claim of 300 leaves 500,
    // starting at 300.
    EXPECT_EQ(family::OTRoomScreens::free(screen, claims), whole.adjusted(300, 0, 0, 0));

    // Overwrites the suite's file behind the suite's back. The claim read a moment ago must
    // vanish, and the 300 go back to the free area.
    folder.write("com.ostrel.shared.json", "{ not json");
    EXPECT_EQ(claims.values(), nlohmann::json::object());
    EXPECT_EQ(family::OTRoomScreens::free(screen, claims), whole);

    const auto none = family::OTRoomScreens::Claims::family(nullptr);
    // Without a suite there is no function to call, so free() has to cope with an empty one.
    EXPECT_FALSE(none.values);
    EXPECT_EQ(family::OTRoomScreens::free(screen, none), whole);
}

TEST(FollowedWindow, AWindowMakesRoomForAColumnAndTakesItsWishBackWhenItCloses) {
    nlohmann::json claims = nlohmann::json::object();

    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget window;
    window.setGeometry(screen.x() + 100, screen.y() + 50, screen.width() / 2, 200);
    window.show();
    const QRect wish = window.geometry();
    // The claims are captured by reference, so later edits of the local map are seen at the next
    // ask. Every app counts as running, and with no claims yet the window must not move.
    family::AppRoom::manage(&window, {[&] { return claims; }, [](const std::string&) { return true; }});
    EXPECT_EQ(window.geometry(), wish);

    // A sibling claims the left 60% of the screen: capped at half.
    claims["space.lens"] = {{"width", screen.width() * 0.6}, {"edge", "left"}};
    // Tells the keeper to ask for the claims again after the map was edited.
    family::OTRoomKeeper::roomChanged();
    const QRect squeezed = window.geometry();
    // On a screen 800 wide at 0 the claim is 480, capped at 400. The window, which spanned 100 to
    // 499, must now start at 400 or later and end by 799.
    EXPECT_GE(squeezed.left(), screen.x() + screen.width() / 2);
    EXPECT_LE(squeezed.right(), screen.right());
    EXPECT_EQ(family::OTRoomKeeper::wish(&window), wish) << "a refit never becomes the wish";

    claims.erase("space.lens");
    family::OTRoomKeeper::roomChanged();
    // Position and size both return exactly, since the wish was kept apart from the squeezed
    // geometry.
    EXPECT_EQ(window.geometry(), wish);
    // The window and the claims map live on this stack, so the keeper must let go of them before
    // the test returns.
    family::OTRoomKeeper::forget(&window);
}

}  // namespace
