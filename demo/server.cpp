// The demo site's web server: serves one folder to this machine alone, so that
// Qelvora can be run and tested without the real site.
//
//   qelvora_demo_server --port N --root DIR
//
// It listens on 127.0.0.1 only, never serves a file outside DIR, lists no
// folder, and prints "listening on http://127.0.0.1:N" once it accepts
// connections, then one line per request. Any page asked for with ?delay=MS is
// answered after MS milliseconds (at most kMaxDelay), for testing slow pages.
// Two addresses under /fault/ misbehave on purpose, for testing the browser
// against a broken site: /fault/reset sends its headers and then drops the
// connection, /fault/endless sends a page that never ends. A form posted to a
// page is answered with that page, as a form's result. A file asked for with
// ?attachment comes as an attachment, to be downloaded; with ?sign-in the
// answer is 401, asking for a password it never takes. A request that asks
// past every cache (Cache-Control or Pragma: no-cache, as a browser's reload
// without its cache sends) has " no-cache" at the end of its line. SIGTERM
// or SIGINT stops it with exit code 0.

#include <httplib.h>
#include <pthread.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>

namespace fs = std::filesystem;

namespace {

constexpr const char* kHost = "127.0.0.1";
constexpr std::chrono::milliseconds kMaxDelay{5000};
// How often the endless page grows, and by what.
constexpr std::chrono::milliseconds kEndlessPagePace{50};
constexpr std::string_view kEndlessPageStart =
    "<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\"><title>没有尽头的页面</title></head>"
    "<body>\n";
constexpr std::string_view kEndlessPageLine = "<p>还有更多……</p>\n";

struct Options {
    int port = -1;
    fs::path root;
};

void printUsage() {
    std::fprintf(stderr,
                 "usage: qelvora_demo_server --port N --root DIR\n"
                 "  N: 1-65535, or 0 for any free port\n");
}

std::optional<int> parsePort(const std::string& text) {
    if (text.empty() || text.size() > 5 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    const int port = std::stoi(text);
    if (port > 65535) return std::nullopt;
    return port;
}

std::optional<Options> parseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view name = argv[i];
        if (i + 1 >= argc) return std::nullopt;
        const std::string value = argv[++i];
        if (name == "--port") {
            const std::optional<int> port = parsePort(value);
            if (!port) return std::nullopt;
            options.port = *port;
        } else if (name == "--root") {
            options.root = value;
        } else {
            return std::nullopt;
        }
    }
    if (options.port < 0 || options.root.empty()) return std::nullopt;
    return options;
}

// Request lines come from the pool's threads; each is printed whole.
std::mutex logMutex;
void logLine(const std::string& line) {
    const std::lock_guard<std::mutex> lock(logMutex);
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

bool asksPastCaches(const httplib::Request& request) {
    return request.get_header_value("Cache-Control").find("no-cache") != std::string::npos ||
           request.get_header_value("Pragma") == "no-cache";
}

std::string contentTypeOf(const fs::path& file) {
    std::string extension = file.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == ".htm" || extension == ".html") return "text/html; charset=utf-8";
    if (extension == ".css") return "text/css; charset=utf-8";
    if (extension == ".js") return "text/javascript; charset=utf-8";
    if (extension == ".txt") return "text/plain; charset=utf-8";
    if (extension == ".svg") return "image/svg+xml";
    if (extension == ".png") return "image/png";
    if (extension == ".ico") return "image/x-icon";
    return "application/octet-stream";
}

// True when `path` is `root` or lies below it; both must be canonical.
bool isInside(const fs::path& path, const fs::path& root) {
    const auto [rootEnd, pathEnd] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
    return rootEnd == root.end();
}

// The file a request path names: resolved with every "..", "." and symbolic
// link followed, so that nothing outside the root can be reached. A folder
// stands for its index.htm; there are no listings.
std::optional<fs::path> fileFor(const std::string& requestPath, const fs::path& root) {
    if (requestPath.empty() || requestPath.front() != '/' || requestPath.find('\0') != std::string::npos ||
        requestPath.find('\\') != std::string::npos) {
        return std::nullopt;
    }
    std::error_code error;
    fs::path file = fs::weakly_canonical(root / fs::path(requestPath).relative_path(), error);
    if (error || !isInside(file, root)) return std::nullopt;
    if (fs::is_directory(file, error)) {
        file = fs::weakly_canonical(file / "index.htm", error);
        if (error || !isInside(file, root)) return std::nullopt;
    }
    if (!fs::is_regular_file(file, error)) return std::nullopt;
    return file;
}

std::optional<std::string> readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream content;
    content << in.rdbuf();
    if (!in.good() && !in.eof()) return std::nullopt;
    return content.str();
}

std::string statusPage(int status) {
    const std::string text = std::to_string(status) + (status == 404   ? " 找不到这个页面"
                                                       : status == 400 ? " 请求有误"
                                                       : status == 401 ? " 需要登录"
                                                                       : " 出错了");
    return "<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><meta http-equiv=\"X-UA-Compatible\" content=\"IE=edge\">"
           "<meta charset=\"utf-8\"><title>" + text +
           " - Qelvora 演示站</title></head><body><h1>" + text + "</h1></body></html>\n";
}

// Delayed answers wait here, so that a stop does not wait for them.
class StopSignal {
public:
    void raise() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            raised_ = true;
        }
        changed_.notify_all();
    }
    bool raised() {
        const std::lock_guard<std::mutex> lock(mutex_);
        return raised_;
    }
    void waitFor(std::chrono::milliseconds delay) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait_for(lock, delay, [this] { return raised_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool raised_ = false;
};

// The ?delay= of a request in milliseconds, capped; nullopt when it is not a number.
std::optional<std::chrono::milliseconds> requestedDelay(const httplib::Request& request) {
    if (!request.has_param("delay")) return std::chrono::milliseconds{0};
    const std::string text = request.get_param_value("delay");
    if (text.empty() || text.size() > 9 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    return std::min(std::chrono::milliseconds{std::stol(text)}, kMaxDelay);
}

}  // namespace

int main(int argc, char** argv) {
    const std::optional<Options> options = parseOptions(argc, argv);
    if (!options) {
        printUsage();
        return 2;
    }
    std::error_code error;
    const fs::path root = fs::canonical(options->root, error);
    if (error || !fs::is_directory(root)) {
        std::fprintf(stderr, "qelvora_demo_server: %s is not a folder\n", options->root.c_str());
        return 2;
    }

    // The signals are taken by one thread of ours, not by whichever pool
    // thread the kernel picks, so that the stop runs outside a signal handler.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    StopSignal stopping;
    httplib::Server server;
    // A program hosting the WebBrowser control gets IE7's document mode unless the site asks for the
    // engine's newest; the program itself writes no registry key to choose one.
    server.set_default_headers({{"Cache-Control", "no-cache"}, {"X-UA-Compatible", "IE=edge"}});
    // One request per connection: an idle kept-alive connection would hold a
    // stop back for the whole keep-alive timeout.
    server.set_keep_alive_max_count(1);
    // The library's default also sets SO_REUSEPORT, with which a second
    // server on the same port would start and quietly share its connections.
    server.set_socket_options([](socket_t socket) {
        const int yes = 1;
        setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    server.set_logger([](const httplib::Request& request, const httplib::Response& response) {
        logLine(request.method + " " + request.path + " " + std::to_string(response.status) +
                (asksPastCaches(request) ? " no-cache" : ""));
    });
    server.set_error_handler([](const httplib::Request&, httplib::Response& response) {
        if (response.body.empty()) {
            response.set_content(statusPage(response.status), "text/html; charset=utf-8");
        }
    });
    // Announces a length it never sends: the client sees the connection
    // drop in the middle of the answer.
    server.Get("/fault/reset", [](const httplib::Request&, httplib::Response& response) {
        response.set_content_provider(
            1024, "text/html; charset=utf-8", [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
    });
    // Grows until the client leaves or the server stops.
    server.Get("/fault/endless", [&stopping](const httplib::Request& request, httplib::Response& response) {
        // Sent uncompressed, since the compressor would hold the small pieces
        // back; the library compresses whatever the request accepts, and the
        // request is the server's own object, handed over read-only.
        const_cast<httplib::Request&>(request).headers.erase("Accept-Encoding");
        response.set_chunked_content_provider(
            "text/html; charset=utf-8", [&stopping](std::size_t offset, httplib::DataSink& sink) {
                if (offset == 0) return sink.write(kEndlessPageStart.data(), kEndlessPageStart.size());
                stopping.waitFor(kEndlessPagePace);
                if (stopping.raised()) {
                    sink.done();
                    return true;
                }
                return sink.is_writable() && sink.write(kEndlessPageLine.data(), kEndlessPageLine.size());
            });
    });
    const auto servePage = [&root, &stopping](const httplib::Request& request, httplib::Response& response) {
        const std::optional<std::chrono::milliseconds> delay = requestedDelay(request);
        if (!delay) {
            response.status = 400;
            return;
        }
        if (delay->count() > 0) {
            logLine("waiting " + std::to_string(delay->count()) + " ms before " + request.path);
            const auto start = std::chrono::steady_clock::now();
            stopping.waitFor(*delay);
            const auto waited =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
            logLine("waited " + std::to_string(waited.count()) + " ms before " + request.path);
        }
        if (request.has_param("sign-in")) {
            response.status = 401;
            response.set_header("WWW-Authenticate", "Basic realm=\"Qelvora demo\"");
            return;
        }
        const std::optional<fs::path> file = fileFor(request.path, root);
        const std::optional<std::string> content = file ? readFile(*file) : std::nullopt;
        if (!content) {
            response.status = 404;
            return;
        }
        response.set_content(*content, contentTypeOf(*file).c_str());
        if (request.has_param("attachment")) {
            response.set_header("Content-Disposition", "attachment; filename=\"" + file->filename().string() + "\"");
        }
    };
    server.Get(".*", servePage);
    server.Post(".*", servePage);

    int port = options->port;
    if (port == 0) {
        port = server.bind_to_any_port(kHost);
        if (port < 0) port = 0;
    } else if (!server.bind_to_port(kHost, port)) {
        port = 0;
    }
    if (port == 0) {
        std::fprintf(stderr, "qelvora_demo_server: cannot listen on %s:%d: %s\n", kHost, options->port,
                     std::strerror(errno));
        return 1;
    }

    // A stop asked for before the server runs is lost, so the stopper asks
    // again until the listening loop has ended.
    std::mutex listeningMutex;
    std::condition_variable listeningEnded;
    bool listening = true;
    std::thread stopper([&] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        stopping.raise();
        std::unique_lock<std::mutex> lock(listeningMutex);
        while (listening) {
            server.stop();
            listeningEnded.wait_for(lock, std::chrono::milliseconds{10});
        }
    });

    logLine("listening on http://" + std::string(kHost) + ":" + std::to_string(port));
    server.listen_after_bind();
    {
        const std::lock_guard<std::mutex> lock(listeningMutex);
        listening = false;
    }
    listeningEnded.notify_all();
    const bool stoppedBySignal = stopping.raised();
    if (!stoppedBySignal) kill(getpid(), SIGTERM);  // lets the stopper thread end
    stopper.join();
    return stoppedBySignal ? 0 : 1;
}
