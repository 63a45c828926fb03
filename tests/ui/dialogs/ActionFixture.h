#pragma once
// The main window on the demo sandbox, in this process, with the sandbox's
// folder Trash and a fake lsof found on PATH: what the in-use check reads is
// what the test writes into the fake's answer.

#include "ui/kit/Background.h"
#include "ui/window/FreeUpFlow.h"
#include "ui/window/TrashFlow.h"
#include "ui/window/MainWindowController.h"
#include "testing/qt/DemoWindow.h"

#include "app/shell/DemoProjects.h"
#include "cleanup/Journal.h"
#include "config/AppConfig.h"
#include "language/L.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "platform/Services.h"
#include "testing/ProcessFakes.h"
#include "testing/Seams.h"
#include "testing/TempDir.h"
#include "ui/dialogs/Dialog.h"
#include "ui/dialogs/Modal.h"
#include "ui/kit/OTMotion.h"
#include "ui/kit/OTTurns.h"
#include "ui/views/Toast.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>

namespace actions_test {

// The scanned project of that name, none when the window has none.
inline const Project* named(MainWindowController& main, const std::string& name) {
    for (const auto& p : main.model().result().projects)
        if (p.name() == name) return &p;
    return nullptr;
}

class OnTheDemo : public ::testing::Test, protected testing_support::DemoWindow {
protected:
    void SetUp() override {
        makeSandbox();
        if (HasFatalFailure()) return;
        // The fake lsof: prints whatever the test put in its answer file.
        bin = home.path() + "/bin";
        ASSERT_TRUE(platform::files::makeFolders(bin).ok());
        answer = home.path() + "/lsof-answer";
        writeAnswer("");
        const std::string script = bin + "/lsof";
        std::ofstream(script) << "#!/bin/sh\ncat '" << answer << "'\n";
        ASSERT_EQ(::chmod(script.c_str(), 0755), 0);
        const char* path = std::getenv("PATH");
        savedPath = path ? path : "";
        setenv("PATH", (bin + ":" + savedPath).c_str(), 1);
    }
    void TearDown() override {
        Background::finishAll();
        setenv("PATH", savedPath.c_str(), 1);
        leaveSandbox();
    }

    // lsof's field output naming one open file per folder, held by `program`.
    void holdOpen(const std::vector<std::string>& folders, const std::string& program) {
        std::string text = "p4242\nc" + program + "\n";
        for (const auto& f : folders) text += "n" + f + "/index.js\n";
        writeAnswer(text);
    }
    void writeAnswer(const std::string& text) { std::ofstream(answer, std::ios::trunc) << text; }

    // The window's sources on the sandbox, lsof answering through the test's
    // runner. `demo`: demo mode's own too (no lsof, no records).
    WindowSources sources(bool demo) {
        WindowSources s = testing_support::sandboxSources(*sandbox, demo);
        if (!demo) s.openFiles = [this] { return Cleaner::usage(runner); };
        return s;
    }

    // Bytes freed in the store the window is handed (the bundle's).
    static std::int64_t freed() { return AppDefaults::freed(*platform::services().defaults); }

    // The sandbox scanned as the window scans it.
    void scan(MainWindowController& main) {
        main.window()->resize(1320, 860);
        scanAndSettle(main);
    }

    // The shown dialog's heading title and detail ("" when none).
    static std::string titleOf(MainWindowController& main) { return labelText(main, Dialog::titleID); }
    static std::string detailOf(MainWindowController& main) { return labelText(main, Dialog::detailID); }
    static std::string labelText(MainWindowController& main, const QString& id) {
        if (!main.dialogs().modal()) return {};
        // Views replaced by a new form go later; the newest label is the one shown.
        const auto labels = main.dialogs().modal()->findChildren<QLabel*>(id);
        return labels.isEmpty() ? std::string() : labels.back()->text().toStdString();
    }
    // Waits for the shown dialog's title to be `title`.
    static bool waitForTitle(MainWindowController& main, const std::string& title) {
        return waitFor([&] { return titleOf(main) == title; }, 60'000);
    }

    // lsof runs as the one found on PATH (the fake) and is counted; every
    // other child runs as asked.
    std::optional<platform::ProcessOutput> pathLsof(const platform::ProcessRequest& request) {
        if (platform::files::lastComponent(request.executable) != "lsof") return std::nullopt;
        ++lsofRuns;
        platform::ProcessRequest asked = request;
        if (auto onPath = platform::findExecutable("lsof")) asked.executable = *onPath;
        return platform::systemRunner().run(asked);
    }

    std::atomic<int> lsofRuns{0};
    testing_support::ScriptedRunner runner{[this](const platform::ProcessRequest& request) { return pathLsof(request); }};
    std::string bin, answer, savedPath;
};

}  // namespace actions_test
