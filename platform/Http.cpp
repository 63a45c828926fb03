#include "platform/Http.h"

#include "platform/Text.h"

#include <curl/curl.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <mutex>

namespace platform::http {

namespace {

void initialiseOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using Url = std::unique_ptr<CURLU, UrlDeleter>;

struct CurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

Url parse(std::string_view text) {
    initialiseOnce();
    Url url(curl_url());
    if (!url) return nullptr;
    if (curl_url_set(url.get(), CURLUPART_URL, std::string(text).c_str(), 0) != CURLUE_OK) return nullptr;
    return url;
}

std::string part(CURLU* url, CURLUPart which) {
    char* value = nullptr;
    if (curl_url_get(url, which, &value, 0) != CURLUE_OK || !value) return {};
    std::string out(value);
    curl_free(value);
    return out;
}

bool isLoopbackHost(std::string host) {
    host = platform::text::lowerASCII(std::move(host));
    if (host == "localhost") return true;
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        in6_addr v6{};
        std::string inner = host.substr(1, host.size() - 2);
        return inet_pton(AF_INET6, inner.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
    }
    return false;
}

struct FileSink {
    std::FILE* file;
    std::uint64_t limit;  // 0: none
    std::uint64_t written = 0;
    bool overLimit = false;
    std::string* text = nullptr;  // the body goes here instead of a file when set
};

size_t appendToString(char* data, size_t size, size_t count, void* target) {
    FileSink& sink = *static_cast<FileSink*>(target);
    const std::uint64_t bytes = std::uint64_t(size) * count;
    if (sink.limit != 0 && bytes > sink.limit - sink.written) {
        sink.overLimit = true;
        return 0;
    }
    sink.written += bytes;
    sink.text->append(data, size * count);
    return size * count;
}

size_t writeToFile(char* data, size_t size, size_t count, void* target) {
    FileSink& sink = *static_cast<FileSink*>(target);
    const std::uint64_t bytes = std::uint64_t(size) * count;
    if (sink.limit != 0 && bytes > sink.limit - sink.written) {
        sink.overLimit = true;
        return 0;  // curl stops the transfer
    }
    sink.written += bytes;
    return std::fwrite(data, size, count, sink.file) * size;
}

size_t readFromFile(char* buffer, size_t size, size_t count, void* source) {
    std::FILE* file = static_cast<std::FILE*>(source);
    size_t read = std::fread(buffer, size, count, file);
    if (read == 0 && std::ferror(file)) return CURL_READFUNC_ABORT;
    return read * size;
}

// The idle time-out itself. curl's low-speed check averages over a window of
// several seconds, so alone it fires seconds late; this watch ends the
// transfer once no byte has moved either way for the idle time. curl asks it
// at least once a second, moving or not, so it also ends the transfer soon
// after a stop is asked.
struct IdleWatch {
    std::chrono::steady_clock::duration idle;
    std::stop_token stop;
    std::chrono::steady_clock::duration quietAfter{};
    const std::function<void()>* onQuiet = nullptr;
    bool toldQuiet = false;
    std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();
    curl_off_t moved = 0;
    bool expired = false;
    bool stopped = false;
};

int watchIdle(void* data, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded) {
    IdleWatch& watch = *static_cast<IdleWatch*>(data);
    if (watch.stop.stop_requested()) {
        watch.stopped = true;
        return 1;
    }
    const auto now = std::chrono::steady_clock::now();
    if (downloaded + uploaded != watch.moved) {
        watch.moved = downloaded + uploaded;
        watch.last = now;
        return 0;
    }
    if (watch.onQuiet && *watch.onQuiet && !watch.toldQuiet && now - watch.last >= watch.quietAfter &&
        watch.quietAfter < watch.idle) {
        watch.toldQuiet = true;
        (*watch.onQuiet)();
    }
    if (now - watch.last < watch.idle) return 0;
    watch.expired = true;
    return 1;
}

curl_slist* headerList(const Request& request) {
    curl_slist* list = nullptr;
    for (const auto& [name, value] : request.headers) {
        // "Name;" is curl's way of sending a header with an empty value.
        std::string line = value.empty() ? name + ";" : name + ": " + value;
        list = curl_slist_append(list, line.c_str());
    }
    // Nothing but what the caller listed: no "Expect: 100-continue" pause.
    return curl_slist_append(list, "Expect:");
}

void setBody(CURL* curl, const Request& request) {
    if (request.uploadFrom) {
        curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(curl, CURLOPT_READFUNCTION, readFromFile);
        curl_easy_setopt(curl, CURLOPT_READDATA, request.uploadFrom);
        curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(request.uploadSize));
        if (request.method != "PUT") curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
        return;
    }
    if (request.method == "GET") {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
        return;
    }
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    if (request.method != "POST") curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
}

void setLimits(CURL* curl, const Request& request) {
    const long idle = std::max<long>(1, static_cast<long>(request.idle.count()));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, idle);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, idle);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "localhost,127.0.0.0/8,::1");
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
}

NoAnswer stoppedExchange() { return NoAnswer{CURLE_ABORTED_BY_CALLBACK, "The transfer was stopped", true}; }

}  // namespace

std::variant<Response, NoAnswer> perform(const Request& request) {
    if (request.stop.stop_requested()) return stoppedExchange();
    initialiseOnce();
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) return NoAnswer{CURLE_FAILED_INIT, curl_easy_strerror(CURLE_FAILED_INIT)};
    std::unique_ptr<curl_slist, ListDeleter> headers(headerList(request));
    char errorText[CURL_ERROR_SIZE] = {};
    Response response;
    IdleWatch watch{std::max<std::chrono::seconds>(request.idle, std::chrono::seconds(1)), request.stop};
    if (request.onQuiet && request.quietAfter.count() > 0) {
        watch.quietAfter = request.quietAfter;
        watch.onQuiet = &request.onQuiet;
    }

    curl_easy_setopt(curl.get(), CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers.get());
    setLimits(curl.get(), request);
    curl_easy_setopt(curl.get(), CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl.get(), CURLOPT_XFERINFOFUNCTION, watchIdle);
    curl_easy_setopt(curl.get(), CURLOPT_XFERINFODATA, &watch);
    setBody(curl.get(), request);
    FileSink sink{request.downloadTo, request.downloadLimit};
    if (!request.downloadTo) sink.text = &response.body;
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, request.downloadTo ? writeToFile : appendToString);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &sink);
    if (request.downloadLimit != 0) {
        // A declared length past the limit is refused before any byte is written.
        curl_easy_setopt(curl.get(), CURLOPT_MAXFILESIZE_LARGE, curl_off_t(request.downloadLimit));
    }

    CURLcode code = curl_easy_perform(curl.get());
    if (watch.stopped) return stoppedExchange();
    if (watch.expired) {
        return NoAnswer{CURLE_OPERATION_TIMEDOUT,
                        "Operation timed out: nothing arrived for " + std::to_string(request.idle.count()) + " seconds"};
    }
    if (sink.overLimit || code == CURLE_FILESIZE_EXCEEDED) {
        return NoAnswer{CURLE_FILESIZE_EXCEEDED,
                        "The answer was larger than the " + std::to_string(request.downloadLimit) + " bytes expected",
                        false, true};
    }
    if (code != CURLE_OK) {
        std::string text = errorText[0] ? std::string(errorText) : std::string(curl_easy_strerror(code));
        return NoAnswer{code, std::move(text)};
    }
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &response.status);
    return response;
}

AddressCheck checkAddress(std::string_view text) {
    Url url = parse(text);
    if (!url) return AddressCheck::invalid;
    const std::string scheme = platform::text::lowerASCII(part(url.get(), CURLUPART_SCHEME));
    if (scheme == "https") return AddressCheck::ok;
    if (scheme == "http" && isLoopbackHost(part(url.get(), CURLUPART_HOST))) return AddressCheck::ok;
    return AddressCheck::insecure;
}

std::string appendingPath(std::string_view text, std::string_view component) {
    Url url = parse(text);
    if (!url) return {};
    std::string path = part(url.get(), CURLUPART_PATH);
    if (path.empty() || path.back() != '/') path += '/';
    path += component;
    if (curl_url_set(url.get(), CURLUPART_PATH, path.c_str(), 0) != CURLUE_OK) return {};
    return part(url.get(), CURLUPART_URL);
}

bool sameHost(std::string_view text, std::string_view baseText) {
    Url url = parse(text);
    Url base = parse(baseText);
    if (!url || !base || checkAddress(text) != AddressCheck::ok || checkAddress(baseText) != AddressCheck::ok)
        return false;
    if (!part(url.get(), CURLUPART_USER).empty() || !part(url.get(), CURLUPART_PASSWORD).empty()) return false;
    const std::string host = platform::text::lowerASCII(part(url.get(), CURLUPART_HOST));
    const std::string baseHost = platform::text::lowerASCII(part(base.get(), CURLUPART_HOST));
    if (isLoopbackHost(host) && isLoopbackHost(baseHost)) return true;
    return host == baseHost && platform::text::lowerASCII(part(url.get(), CURLUPART_SCHEME)) == "https";
}

std::string origin(std::string_view text) {
    Url url = parse(text);
    if (!url) return {};
    std::string out = platform::text::lowerASCII(part(url.get(), CURLUPART_SCHEME)) + "://" + platform::text::lowerASCII(part(url.get(), CURLUPART_HOST));
    if (const std::string port = part(url.get(), CURLUPART_PORT); !port.empty()) out += ":" + port;
    return out;
}

NoAnswer insecureRefusal() {
    return NoAnswer{CURLE_UNSUPPORTED_PROTOCOL, "A secure connection (https) is required for this address"};
}

}  // namespace platform::http
