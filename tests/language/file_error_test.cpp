// A refused file step reads in the user's language with the language engine's
// words installed: the path keeps its own characters and no C-library English
// leaks into an Arabic sentence.

#include "language/L.h"
#include "platform/FileErrors.h"
#include "platform/Files.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

namespace {

using testing_support::TempDir;

struct Refusal {
    const char* name;
    // Fails for real inside `home`, which holds a file "shop 2/notes" standing
    // where a folder is expected and a folder "shop 2/build".
    std::function<platform::Error(const TempDir& home)> fail;
    std::string relative;  // the path the sentence names, below home
    int code;
    const char* english;  // sentence with {path} for the path
    const char* arabic;
};

platform::Error errorOf(const platform::Status& status) { return status.ok() ? platform::Error{} : status.error(); }

template <class T>
platform::Error errorOf(const platform::Result<T>& result) {
    return result.ok() ? platform::Error{} : result.error();
}

const Refusal refusals[] = {
    {"writing below a file",
     [](const TempDir& home) { return errorOf(platform::files::writeAtomically(home / "shop 2/notes/today.txt", "x")); },
     "shop 2/notes/today.txt", ENOTDIR, "Couldn't write {path}: a part of the path isn't a folder",
     "تعذّرت كتابة {path}: جزء من المسار ليس مجلدًا"},
    {"making a folder below a file",
     [](const TempDir& home) { return errorOf(platform::files::makeFolders(home / "shop 2/notes/old")); },
     "shop 2/notes/old", ENOTDIR, "Couldn't make the folder {path}: a part of the path isn't a folder",
     "تعذّر إنشاء المجلد {path}: جزء من المسار ليس مجلدًا"},
    {"reading a folder as a file",
     [](const TempDir& home) { return errorOf(platform::files::readFile(home / "shop 2/build")); },
     "shop 2/build", EISDIR, "Couldn't read {path}: it's a folder", "تعذّرت قراءة {path}: إنه مجلد"},
};

std::string filled(std::string sentence, const std::string& path) {
    return sentence.replace(sentence.find("{path}"), 6, path);
}

TEST(FileError, ARealRefusalReadsInTheInterfaceLanguageWithThePathAsItIs) {
    platform::ScopedFileErrorWords words(L::fileError);
    TempDir home;
    home.write("shop 2/notes", "a file where a folder is expected");
    home.mkdir("shop 2/build");
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        const std::string path = home / r.relative;
        {
            L::ScopedLanguageForTesting english(false);
            const platform::Error error = r.fail(home);
            EXPECT_EQ(error.message, filled(r.english, path));
            EXPECT_EQ(error.code, r.code);
        }
        L::ScopedLanguageForTesting arabic(true);
        const platform::Error error = r.fail(home);
        EXPECT_EQ(error.message, filled(r.arabic, "\u2068" + path + "\u2069"));
        EXPECT_EQ(error.code, r.code);
    }
}

// The command-line tools install nothing and speak the platform's English,
// which must read as the app's English does.
TEST(FileError, ThePlatformsOwnEnglishIsTheAppsEnglish) {
    using platform::FileStep;
    L::ScopedLanguageForTesting english(false);
    for (FileStep step : {FileStep::open, FileStep::read, FileStep::write, FileStep::create, FileStep::copy,
                          FileStep::move, FileStep::makeFolder, FileStep::makeTemporaryFolder, FileStep::remove}) {
        for (int code : {ENOENT, EACCES, ENOSPC, 99999}) {
            SCOPED_TRACE(code);
            EXPECT_EQ(platform::englishFileError(step, "/home/a/shop 2", code), L::fileError(step, "/home/a/shop 2", code));
        }
    }
}

}  // namespace
