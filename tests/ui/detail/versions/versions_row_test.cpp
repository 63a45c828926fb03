// The detail pane's versions row in the whole window on the demo sandbox,
// with the real built ostrel-git against the loopback vault: what the row
// says for a kept folder, a folder the vault knows by name and one it does
// not, that a rebuilt page keeps the last answer, and that an answer never
// lands on another project's page.

#include "ui/kit/Background.h"
#include "ui/window/MainWindowController.h"
#include "tests/git/VersionsToolFixture.h"
#include "testing/qt/DemoWindow.h"

#include "ui/detail/DetailPanel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

class VersionsRow : public versions_ui::VersionsTool, protected testing_support::DemoWindow {
protected:
    void SetUp() override {
        VersionsTool::SetUp();
        // With the tool's vault, the sandbox comes with design-tokens' versions.
        makeSandbox();
    }
    void TearDown() override {
        leaveSandbox();
        VersionsTool::TearDown();
    }

    static std::optional<Project> named(const MainWindowController& main, const std::string& name) {
        for (const auto& p : main.listedProjects())
            if (p.name() == name) return p;
        return std::nullopt;
    }

    // The texts the versions row shows now, joined by " | ".
    static std::string rowText(const MainWindowController& main) {
        QWidget* box = main.detail()->versionsBox();
        if (!box) return "(no row)";
        QStringList texts;
        // The row's texts and its badge's.
        for (auto* label : box->findChildren<QLabel*>())
            if (label->isVisibleTo(box)) texts << label->text();
        return texts.join(u" | "_s).toStdString();
    }

    // Selects `project`, builds its whole page, and lets the tool's answers
    // in until the row shows `until` (or a minute passes).
    static std::string selectAndWait(MainWindowController& main, const Project& project, const std::string& until) {
        main.select(project.id());
        main.detail()->finishPage();
        QElapsedTimer t;
        t.start();
        while (rowText(main).find(until) == std::string::npos && t.elapsed() < 60'000)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        return rowText(main);
    }
};

TEST_F(VersionsRow, AKeptFolderShowsItsLastVersionAndItsChange) {
    MainWindowController main(testing_support::sandboxSources(*sandbox, true));
    main.showWindow();
    scanAndSettle(main);
    const auto tokens = named(main, "design-tokens");
    ASSERT_TRUE(tokens);
    const std::string text = selectAndWait(main, *tokens, "Sealed in your Vault");
    EXPECT_NE(text.find("Versions · "), std::string::npos) << text;
    EXPECT_NE(text.find(" · Spacing tokens"), std::string::npos) << text;
    // The one file written since is new: it counts as added, as History counts it.
    EXPECT_NE(text.find("1 added"), std::string::npos) << text;
    EXPECT_EQ(text.find("changed"), std::string::npos) << text;
}

TEST_F(VersionsRow, AFolderWithoutVersionsIsNotKeptOrLinkableByItsName) {
    MainWindowController main(testing_support::sandboxSources(*sandbox, true));
    main.showWindow();
    scanAndSettle(main);
    std::vector<Project> others;
    for (const auto& p : main.listedProjects())
        if (!p.isXcodeCache && !OstrelGit::isProject(p.url)) others.push_back(p);
    ASSERT_GE(others.size(), 2u);
    // The vault already keeps a project named as the first of them.
    temp.write("elsewhere/a.txt", "a\n");
    ASSERT_TRUE(tool.start(temp / "elsewhere", others[0].name()));

    EXPECT_NE(selectAndWait(main, others[1], "Not kept yet").find("Not kept yet"), std::string::npos);
    const std::string linkable = selectAndWait(main, others[0], "Already in your Vault");
    EXPECT_NE(linkable.find("A project called " + others[0].name() + " is there."), std::string::npos) << linkable;
}

TEST_F(VersionsRow, AnAnswerStaysWithItsProjectAndComesBackWithItsPage) {
    MainWindowController main(testing_support::sandboxSources(*sandbox, true));
    main.showWindow();
    scanAndSettle(main);
    const auto tokens = named(main, "design-tokens");
    ASSERT_TRUE(tokens);
    const auto listed = main.listedProjects();
    auto other = std::find_if(listed.begin(), listed.end(),
                              [](const Project& p) { return !p.isXcodeCache && !OstrelGit::isProject(p.url); });
    ASSERT_NE(other, listed.end());
    const Project unkept = *other;

    // design-tokens' status is still being read when the user moves on.
    main.select(tokens->id());
    (void)selectAndWait(main, unkept, "Not kept yet");
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 3000) QApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(rowText(main).find("Sealed in your Vault"), std::string::npos) << rowText(main);
    EXPECT_NE(rowText(main).find("Not kept yet"), std::string::npos) << rowText(main);

    // Back on design-tokens, the rebuilt page shows the last answer at once.
    main.select(tokens->id());
    main.detail()->finishPage();
    EXPECT_NE(rowText(main).find("Sealed in your Vault"), std::string::npos) << rowText(main);
}

}  // namespace
