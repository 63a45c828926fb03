/*
 * Turns a refused file step into an Error holding a sentence and the error number. The sentence
 * comes from whichever maker sits in the process-wide slot, englishFileError until another is put
 * there. The English sentence is a verb phrase for the step, the path, and a reason looked up by
 * number.
 */
#include "platform/FileErrors.h"

#include "platform/Installed.h"

#include <cerrno>

namespace platform {
namespace {

Installed<FileErrorWords>& slot() {
    static Installed<FileErrorWords> installed;
    return installed;
}

const FileErrorWords& installedWords() {
    return slot().get([] { return FileErrorWords(englishFileError); });
}

// The verb and what follows it, so each sentence reads whole.
std::string englishStep(FileStep step) {
    // There is no default label, so a compiler that warns about unhandled enumerators points here
    // when FileStep grows.
    switch (step) {
    case FileStep::open: return "Couldn't open";
    case FileStep::read: return "Couldn't read";
    case FileStep::write: return "Couldn't write";
    case FileStep::create: return "Couldn't create";
    case FileStep::copy: return "Couldn't copy to";
    case FileStep::move: return "Couldn't move";
    case FileStep::makeFolder: return "Couldn't make the folder";
    case FileStep::makeTemporaryFolder: return "Couldn't make a temporary folder in";
    case FileStep::remove: return "Couldn't remove";
    }
    // Reached only by a value that is none of the enumerators.
    return "Couldn't use";
}

}  // namespace

// The number arrives by value, so whatever the sentence maker does to errno cannot change the code
// that is kept.
Error fileError(FileStep step, const std::string& path, int code) { return fail(installedWords()(step, path, code), code); }

std::string englishFileError(FileStep step, const std::string& path, int code) {
    // A move that fails with EXDEV on /a/b reads "Couldn't move /a/b: it's on another disk".
    return englishStep(step) + " " + path + ": " + englishReason(code);
}

std::string englishReason(int code) {
    struct Words {
        int code;
        const char* text;
    };
    // Searched from the top by number. Different numbers may share a text, as EACCES and EPERM do,
    // so the text alone does not tell which error it was.
    static constexpr Words words[] = {
        {ENOENT, "it isn't there"},
        {EACCES, "permission was refused"},
        {EPERM, "permission was refused"},
        {ENOSPC, "the disk is full"},
        {EDQUOT, "the disk quota is used up"},
        {EROFS, "the disk is read-only"},
        {EEXIST, "something with that name is already there"},
        {ENOTDIR, "a part of the path isn't a folder"},
        {EISDIR, "it's a folder"},
        {ENOTEMPTY, "the folder isn't empty"},
        {ENAMETOOLONG, "the name is too long"},
        {ELOOP, "too many links"},
        {EXDEV, "it's on another disk"},
        {EBUSY, "it's in use"},
        {EIO, "the disk couldn't be read or written"},
        {EMFILE, "too many files are open"},
        {ENFILE, "too many files are open"},
        {ENOMEM, "there isn't enough memory"},
    };
    for (const auto& w : words)
        if (w.code == code) return w.text;
    return "system error " + std::to_string(code);
}

void installFileErrorWords(FileErrorWords words) { slot().put(std::make_shared<const FileErrorWords>(std::move(words))); }

ScopedFileErrorWords::ScopedFileErrorWords(FileErrorWords words) {
    (void)installedWords();  // the one to go back to exists
    // Held here so that the words in use before outlive the guard and can be put back.
    previous_ = slot().held();
    slot().put(std::make_shared<const FileErrorWords>(std::move(words)));
}

ScopedFileErrorWords::~ScopedFileErrorWords() { slot().put(previous_); }

}  // namespace platform
