/*
 * Gives the program its wording in English or Arabic. Much of it forwards to OTLanguage, which
 * holds the language in use; the work done here is filling sentence templates, marking text
 * direction and wording system errors. format() picks one of two templates, finds each
 * placeholder's value through valueFor(), and passes fixed words through digits() when the
 * language is Arabic. fileError() builds on format() and systemError(), so a refused file
 * operation is worded by the same path as other sentences.
 */
#include "language/L.h"

#include "language/OTLanguage.h"
#include "language/SignInWords.h"

#include <cerrno>

namespace L {

std::string t(std::string_view en, std::string_view ar) { return OTLanguage::t(en, ar); }

Value number(std::int64_t value) { return Value{OTLanguage::n(value), true, false}; }

namespace {

// Looks a placeholder up by position when it is all digits, otherwise by key. Positions count only
// the arguments without a key, so with a keyed argument first and two plain ones after it, "{1}"
// is the second plain one. Null means nothing matched, as for "{}". The pointer refers into the
// caller's argument list and must not outlive it.
const Value* valueFor(std::string_view placeholder, std::initializer_list<Arg> args) {
    const bool numbered = !placeholder.empty() &&
                          placeholder.find_first_not_of("0123456789") == std::string_view::npos;
    std::size_t index = 0;
    if (numbered) {
        for (char c : placeholder) index = index * 10 + static_cast<std::size_t>(c - '0');
    }
    std::size_t position = 0;
    for (const Arg& arg : args) {
        if (arg.key.empty()) {
            if (numbered && position == index) return &arg.value;
            ++position;
        } else if (!numbered && arg.key == placeholder) {
            return &arg.value;
        }
    }
    return nullptr;
}

}  // namespace

std::string format(std::string_view en, std::string_view ar, std::initializer_list<Arg> args) {
    const bool arabic = isArabic();
    const std::string_view sentence = arabic ? ar : en;
    const auto ownDigits = [&](std::string_view text) { return arabic ? digits(text) : std::string(text); };
    std::string out;
    std::string literal;  // fixed words are given the language's digits a run at a time
    const auto flush = [&] {
        out += ownDigits(literal);
        literal.clear();
    };
    for (std::size_t i = 0; i < sentence.size(); ++i) {
        const char c = sentence[i];
        // A doubled brace stands for one literal brace and is tested before placeholders: "{{0}}"
        // comes out as "{0}", with no value looked up.
        if ((c == '{' || c == '}') && i + 1 < sentence.size() && sentence[i + 1] == c) {
            literal += c;
            ++i;
            continue;
        }
        const std::size_t close = c == '{' ? sentence.find('}', i + 1) : std::string_view::npos;
        const Value* value = close == std::string_view::npos ? nullptr : valueFor(sentence.substr(i + 1, close - i - 1), args);
        // An unclosed brace or an unknown placeholder is not an error: the brace is kept as text
        // and the characters after it are read as usual.
        if (!value) {
            literal += c;
            continue;
        }
        // The words gathered so far must go out before the value, or the order would be lost. It
        // also means their digits are judged without sight of the value beside them.
        flush();
        const std::string text = value->keepsOwnCharacters ? value->text : ownDigits(value->text);
        out += value->isolated ? isolate(text) : text;
        // Resume after the closing brace. The inserted value is never scanned, so braces inside a
        // path or name cannot act as placeholders.
        i = close;
    }
    flush();
    return out;
}

namespace {

// The first mark opens a run whose direction follows its own first strong letter; the second
// closes it. A Latin path inside an Arabic sentence then keeps its order and does not disturb the
// words around it.
constexpr std::string_view firstStrongIsolate = "\u2068";
constexpr std::string_view popIsolate = "\u2069";

}  // namespace

std::string separator() { return isArabic() ? " \u2022 " : " \u00B7 "; }

std::string isolate(std::string_view text) {
    // Empty text gets no marks, so a caller can still test the result for emptiness.
    if (text.empty() || !isArabic()) return std::string(text);
    std::string out;
    out.reserve(text.size() + firstStrongIsolate.size() + popIsolate.size());
    out += firstStrongIsolate;
    out += text;
    out += popIsolate;
    return out;
}

// Takes direction marks out again, whatever the language in use. It removes the whole range of
// isolates, not just the two that isolate() adds.
std::string plain(std::string_view text) {
    // U+2066..U+2069 (the isolates and their end) are E2 81 A6..A9 in UTF-8.
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The third byte is compared as unsigned because char may be signed, which would make it
        // negative. On a match, the skip of two plus the loop's own step passes all three bytes:
        // an isolated "a" is 7 bytes long and comes out as 1.
        if (i + 2 < text.size() && text[i] == '\xE2' && text[i + 1] == '\x81' &&
            static_cast<unsigned char>(text[i + 2]) >= 0xA6 && static_cast<unsigned char>(text[i + 2]) <= 0xA9) {
            i += 2;
            continue;
        }
        out += text[i];
    }
    return out;
}

std::string systemError(int code) {
    // The English is the platform's own, which the command-line tools show.
    struct Words {
        int code;
        const char* ar;
    };
    static constexpr Words words[] = {
        {ENOENT, "غير موجود"},
        {EACCES, "رُفض الإذن"},
        {EPERM, "رُفض الإذن"},
        {ENOSPC, "القرص ممتلئ"},
        {EDQUOT, "نفدت حصة القرص"},
        {EROFS, "القرص للقراءة فقط"},
        {EEXIST, "يوجد شيء بهذا الاسم بالفعل"},
        {ENOTDIR, "جزء من المسار ليس مجلدًا"},
        {EISDIR, "إنه مجلد"},
        {ENOTEMPTY, "المجلد ليس فارغًا"},
        {ENAMETOOLONG, "الاسم طويل جدًا"},
        {ELOOP, "روابط كثيرة جدًا"},
        {EXDEV, "إنه على قرص آخر"},
        {EBUSY, "إنه قيد الاستخدام"},
        {EIO, "تعذّرت القراءة من القرص أو الكتابة عليه"},
        {EMFILE, "ملفات كثيرة جدًا مفتوحة"},
        {ENFILE, "ملفات كثيرة جدًا مفتوحة"},
        {ENOMEM, "لا توجد ذاكرة كافية"},
    };
    for (const auto& w : words)
        if (w.code == code) return t(platform::englishReason(code), w.ar);
    // A code outside the table keeps its number in the Arabic text, so the error can still be told
    // from others.
    return t(platform::englishReason(code), "خطأ في النظام رقم " + std::to_string(code));
}

std::string fileError(platform::FileStep step, const std::string& path, int code) {
    using platform::FileStep;
    // Finding the language reads settings files, and their refusals come back
    // here: until it is found they stay in English, unseen by anyone.
    if (!OTLanguage::isKnown()) return platform::englishFileError(step, path, code);
    // Path and reason are matched by key, so each translation may place them in its own order.
    const auto sentence = [&](std::string_view en, std::string_view ar) {
        return format(en, ar, {{"path", name(path)}, {"reason", word(systemError(code))}});
    };
    switch (step) {
    case FileStep::open: return sentence("Couldn't open {path}: {reason}", "تعذّر فتح {path}: {reason}");
    case FileStep::read: return sentence("Couldn't read {path}: {reason}", "تعذّرت قراءة {path}: {reason}");
    case FileStep::write: return sentence("Couldn't write {path}: {reason}", "تعذّرت كتابة {path}: {reason}");
    case FileStep::create: return sentence("Couldn't create {path}: {reason}", "تعذّر إنشاء {path}: {reason}");
    case FileStep::copy: return sentence("Couldn't copy to {path}: {reason}", "تعذّر النسخ إلى {path}: {reason}");
    case FileStep::move: return sentence("Couldn't move {path}: {reason}", "تعذّر نقل {path}: {reason}");
    case FileStep::makeFolder:
        return sentence("Couldn't make the folder {path}: {reason}", "تعذّر إنشاء المجلد {path}: {reason}");
    case FileStep::makeTemporaryFolder:
        return sentence("Couldn't make a temporary folder in {path}: {reason}", "تعذّر إنشاء مجلد مؤقت في {path}: {reason}");
    case FileStep::remove: return sentence("Couldn't remove {path}: {reason}", "تعذّرت إزالة {path}: {reason}");
    }
    // Reached only by a step that no case above names; the switch has no default, which lets a
    // compiler warn when a new step is left out.
    return sentence("Couldn't use {path}: {reason}", "تعذّر استخدام {path}: {reason}");
}

std::string count(std::int64_t n, std::string_view one, std::string_view many, std::string_view arOne,
                  std::string_view arTwo, std::string_view arFew, std::string_view arMany) {
    return OTLanguage::count(n, one, many, arOne, arTwo, arFew, arMany);
}

std::string n(std::int64_t value) { return OTLanguage::n(value); }
std::string digits(std::string_view text) { return OTLanguage::digits(text); }
std::string locale() { return OTLanguage::locale(); }

std::string ago(platform::TimePoint date, platform::TimePoint from) { return OTLanguage::ago(date, from); }

bool isArabic() { return OTLanguage::isArabic(); }

// The saved choice travels as its raw string here and in setChoice(), both on the standard stores,
// so callers need not know OTLanguage's own type.
std::string choice() { return OTLanguage::rawValue(OTLanguage::choice(OTLanguage::Stores::standard())); }

void setChoice(const std::string& raw) {
    OTLanguage::setChoice(OTLanguage::Stores::standard(), OTLanguage::choiceFrom(raw));
}

void prepareLaunch(const OTLanguage::Stores& stores, bool followChoice) {
    // The choice is applied before the direction keys are set, because their values come from
    // isArabic().
    if (followChoice) (void)OTLanguage::applyAtLaunch(stores, std::string(OTLanguage::defaultOldKey));
    // Both keys are written in both languages, so an English process is
    // explicitly left to right whatever the desktop says.
    platform::Defaults& defaults = stores.own;
    defaults.setVolatile("AppleTextDirection", isArabic());
    defaults.setVolatile("NSForceRightToLeftWritingDirection", isArabic());
}

OTSignIn::Words signInWords(std::string_view domainView) {
    if (!isArabic()) return OTSignIn::Words::english(domainView);
    const std::string domain(domainView);
    // These fill the fields by position, so their order must match the declaration of
    // OTSignIn::Words. Each %@ is passed on unfilled.
    return OTSignIn::Words{
        "سجّل الدخول عبر Ostrel",
        "يفتح " + domain + " في المتصفح لتسجيل الدخول",
        "استخدم حسابًا آخر",
        "يفتح " + domain + " في المتصفح لتسجيل الدخول بحساب آخر",
        "تابع باسم %@",
        "سجّل الدخول باسم %@، الحساب الذي يستخدمه Ostrel Bar",
        "أكمل تسجيل الدخول في المتصفح. ستتحدث هذه النافذة وحدها.",
        "افتح صفحة تسجيل الدخول مجددًا",
        "مسجّل الدخول باسم %@",
        "مسجّل الدخول",
    };
}

ScopedLanguageForTesting::ScopedLanguageForTesting(bool arabic)
    : previous_(OTLanguage::arabicOverrideForTesting()) {
    OTLanguage::overrideArabicForTesting(arabic);
}

ScopedLanguageForTesting::~ScopedLanguageForTesting() { OTLanguage::overrideArabicForTesting(previous_); }

}  // namespace L
