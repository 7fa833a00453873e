// The demo server, over real connections on the loopback interface: what it
// serves, what it refuses, its delays, and how it starts and stops.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "child_process.h"

namespace qelvora::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct Response {
    int status = 0;
    std::string head;  // status line and headers
    std::string body;

    std::string header(const std::string& name) const {
        const std::string key = "\r\n" + name + ": ";
        const std::size_t start = head.find(key);
        if (start == std::string::npos) return {};
        const std::size_t valueStart = start + key.size();
        return head.substr(valueStart, head.find("\r\n", valueStart) - valueStart);
    }
};

// One request as written, with the path exactly as given: no client tidies it
// up. Reads until the server closes, or until `enough` bytes have come.
Response roundTrip(int port, const std::string& request, std::size_t enough = std::string::npos) {
    const int connection = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    Response response;
    if (connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(connection);
        return response;
    }
    if (write(connection, request.data(), request.size()) != static_cast<ssize_t>(request.size())) {
        close(connection);
        return response;
    }
    std::string all;
    char buffer[4096];
    ssize_t count;
    while (all.size() < enough && (count = read(connection, buffer, sizeof buffer)) > 0)
        all.append(buffer, static_cast<std::size_t>(count));
    close(connection);
    const std::size_t headEnd = all.find("\r\n\r\n");
    if (all.rfind("HTTP/1.1 ", 0) != 0 || headEnd == std::string::npos) return response;
    response.status = std::stoi(all.substr(9, 3));
    response.head = all.substr(0, headEnd);
    response.body = all.substr(headEnd + 4);
    return response;
}

Response get(int port, const std::string& path, const std::string& extraHeaders = "",
             std::size_t enough = std::string::npos) {
    return roundTrip(
        port, "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + extraHeaders + "\r\n", enough);
}

// A form's fields, sent as a browser sends them.
Response post(int port, const std::string& path, const std::string& fields) {
    return roundTrip(port, "POST " + path +
                              " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                              "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                              std::to_string(fields.size()) + "\r\n\r\n" + fields);
}

void writeFile(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

const std::string kSecret = "outside the root";

// A small site of its own, with a file beside its root that must stay out of reach.
class DemoServerTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/qelvora-server-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        scratch_ = pattern;
        const fs::path root = scratch_ / "site";
        writeFile(root / "index.htm", "<title>首页</title>");
        writeFile(root / "hzp" / "page.htm", "<title>页面</title>");
        writeFile(root / "hzp" / "site.css", "body { margin: 0 }");
        writeFile(root / "hzp" / "page.js", "document.title = 1;");
        writeFile(root / "hzp" / "data.bin", std::string("\x00\x01\x02", 3));
        writeFile(root / "empty" / "readme.txt", "no index here");
        writeFile(scratch_ / "secret.txt", kSecret);
        fs::create_symlink(scratch_ / "secret.txt", root / "link-out.txt");
        fs::create_directory_symlink(scratch_, root / "folder-out");
        server_ = start({"--port", "0", "--root", root.string()});
        ASSERT_TRUE(server_);
        port_ = portOf(*server_);
        ASSERT_GT(port_, 0);
    }
    static void TearDownTestSuite() {
        server_.reset();
        std::error_code ignored;
        fs::remove_all(scratch_, ignored);
    }

    static std::unique_ptr<ChildProcess> start(const std::vector<std::string>& arguments) {
        std::vector<std::string> argv{QELVORA_DEMO_SERVER_PATH};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return std::make_unique<ChildProcess>(Command{argv, {}, true, false});
    }
    // The port of the ready line, 0 if none came.
    static int portOf(ChildProcess& server) {
        const std::string prefix = "listening on http://127.0.0.1:";
        const std::optional<std::string> ready = server.waitForLine(
            0, [&](const std::string& line) { return line.rfind(prefix, 0) == 0; }, 5s);
        return ready ? std::stoi(ready->substr(prefix.size())) : 0;
    }

    static fs::path scratch_;
    static std::unique_ptr<ChildProcess> server_;
    static int port_;
};

fs::path DemoServerTest::scratch_;
std::unique_ptr<ChildProcess> DemoServerTest::server_;
int DemoServerTest::port_ = 0;

struct ServedFile {
    const char* path;
    const char* contentType;
    const char* file;  // under the root
};

std::ostream& operator<<(std::ostream& out, const ServedFile& value) { return out << value.path; }

class ServedFileTest : public DemoServerTest, public testing::WithParamInterface<ServedFile> {};

TEST_P(ServedFileTest, ComesWithItsContentType) {
    const Response response = get(port_, GetParam().path);
    ASSERT_EQ(response.status, 200);
    EXPECT_EQ(response.header("Content-Type"), GetParam().contentType);
    std::ifstream file(scratch_ / "site" / GetParam().file, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    EXPECT_EQ(response.body, content.str());
}

INSTANTIATE_TEST_SUITE_P(Files, ServedFileTest,
                         testing::Values(ServedFile{"/hzp/page.htm", "text/html; charset=utf-8", "hzp/page.htm"},
                                         ServedFile{"/hzp/site.css", "text/css; charset=utf-8", "hzp/site.css"},
                                         ServedFile{"/hzp/page.js", "text/javascript; charset=utf-8", "hzp/page.js"},
                                         ServedFile{"/hzp/data.bin", "application/octet-stream", "hzp/data.bin"},
                                         ServedFile{"/", "text/html; charset=utf-8", "index.htm"},
                                         ServedFile{"/hzp/page.htm?from=menu", "text/html; charset=utf-8",
                                                    "hzp/page.htm"}));

class RefusedPathTest : public DemoServerTest, public testing::WithParamInterface<const char*> {};

TEST_P(RefusedPathTest, IsNotFound) {
    const Response response = get(port_, GetParam());
    EXPECT_EQ(response.status, 404);
    EXPECT_EQ(response.body.find(kSecret), std::string::npos);
    EXPECT_EQ(response.body.find("readme.txt"), std::string::npos) << "a folder was listed";
}

INSTANTIATE_TEST_SUITE_P(OutsideTheRootOrNoFile, RefusedPathTest,
                         testing::Values("/../secret.txt", "/hzp/../../secret.txt", "/%2e%2e/secret.txt",
                                         "/..%2fsecret.txt", "/%2e%2e%2fsecret.txt", "//../secret.txt",
                                         "/hzp/..%5c..%5csecret.txt", "/link-out.txt", "/folder-out/secret.txt",
                                         "/empty/", "/empty", "/hzp/missing.htm", "/hzp/page.htm%00.txt"));

TEST_F(DemoServerTest, AnswersAPostedFormWithItsPage) {
    const Response response = post(port_, "/hzp/page.htm", "item=%E9%9D%A2%E9%9C%9C");
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, "<title>页面</title>");
}

TEST_F(DemoServerTest, SendsAFileAskedForAsAnAttachmentAsOne) {
    const Response response = get(port_, "/hzp/page.js?attachment");
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.header("Content-Disposition"), "attachment; filename=\"page.js\"");
    EXPECT_EQ(response.body, "document.title = 1;");
    EXPECT_EQ(get(port_, "/hzp/page.js").header("Content-Disposition"), "") << "without ?attachment";
}

TEST_F(DemoServerTest, AsksForAPasswordItNeverTakes) {
    const Response response = get(port_, "/hzp/page.htm?sign-in");
    EXPECT_EQ(response.status, 401);
    const std::string challenge = response.header("WWW-Authenticate");
    EXPECT_EQ(challenge.rfind("Basic realm=", 0), 0u) << challenge;
    EXPECT_EQ(response.body.find("页面</title>"), std::string::npos) << "the page was sent";
}

TEST_F(DemoServerTest, AsksBrowsersToCheckBackEachTime) {
    EXPECT_EQ(get(port_, "/hzp/page.htm").header("Cache-Control"), "no-cache");
}

TEST_F(DemoServerTest, DelaysAnAnswerByTheAskedMilliseconds) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(get(port_, "/hzp/page.htm?delay=400").status, 200);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 400ms);
}

TEST_F(DemoServerTest, DelaysAtMostFiveSeconds) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(get(port_, "/hzp/page.htm?delay=600000").status, 200);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 6s);
}

TEST_F(DemoServerTest, RefusesADelayThatIsNoNumber) {
    EXPECT_EQ(get(port_, "/hzp/page.htm?delay=soon").status, 400);
    EXPECT_EQ(get(port_, "/hzp/page.htm?delay=-5").status, 400);
}

TEST_F(DemoServerTest, ResetFaultDropsTheConnectionInTheMiddleOfTheAnswer) {
    const Response response = get(port_, "/fault/reset");
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.header("Content-Length"), "1024");
    EXPECT_LT(response.body.size(), 1024u);
}

// Uncompressed even to a client that takes gzip, since a compressor would
// hold the small pieces back.
TEST_F(DemoServerTest, EndlessFaultKeepsSendingAPage) {
    const auto start = std::chrono::steady_clock::now();
    const Response response = get(port_, "/fault/endless", "Accept-Encoding: gzip, deflate\r\n", 4096);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 1s) << "it came all at once";
    ASSERT_EQ(response.status, 200);
    EXPECT_EQ(response.header("Content-Encoding"), "");
    EXPECT_EQ(response.header("Transfer-Encoding"), "chunked");
    EXPECT_NE(response.body.find("<title>没有尽头的页面</title>"), std::string::npos);
    EXPECT_GT(response.body.size(), 3000u);
}

TEST_F(DemoServerTest, LogsEachRequest) {
    const std::size_t mark = server_->lineCount();
    get(port_, "/hzp/missing.htm");
    EXPECT_TRUE(server_->waitForLine(
        mark, [](const std::string& line) { return line == "GET /hzp/missing.htm 404"; }, 5s));
}

// A reload without the browser's cache differs from a plain one only in what it asks of caches.
TEST_F(DemoServerTest, MarksTheRequestsThatAskPastEveryCache) {
    struct Case {
        const char* headers;
        const char* line;
    };
    const Case cases[] = {
        {"", "GET /hzp/page.htm 200"},
        {"Cache-Control: max-age=0\r\n", "GET /hzp/page.htm 200"},
        {"Cache-Control: no-cache\r\n", "GET /hzp/page.htm 200 no-cache"},
        {"Pragma: no-cache\r\n", "GET /hzp/page.htm 200 no-cache"},
        {"Cache-Control: max-age=0, no-cache\r\n", "GET /hzp/page.htm 200 no-cache"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.headers);
        const std::size_t mark = server_->lineCount();
        ASSERT_EQ(get(port_, "/hzp/page.htm", c.headers).status, 200);
        const std::optional<std::string> line =
            server_->waitForLine(mark, [](const std::string& text) { return text.rfind("GET ", 0) == 0; }, 5s);
        ASSERT_TRUE(line) << "no line for the request";
        EXPECT_EQ(*line, c.line);
    }
}

// A program hosting the WebBrowser control renders in IE7's document mode unless the site asks for the
// engine's newest, by header and by the first element of each page's head.
const std::string kNewestDocumentMode = R"(<meta http-equiv="X-UA-Compatible" content="IE=edge">)";

std::string firstElementOfHead(const std::string& page) {
    const std::size_t head = page.find("<head>");
    if (head == std::string::npos) return {};
    const std::size_t start = page.find_first_not_of(" \t\r\n", head + 6);
    if (start == std::string::npos) return {};
    return page.substr(start, page.find('>', start) + 1 - start);
}

std::string contentOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

TEST_F(DemoServerTest, AsksForTheNewestDocumentModeOnEveryAnswer) {
    for (const char* path : {"/hzp/page.htm", "/hzp/site.css", "/hzp/missing.htm", "/hzp/page.htm?delay=soon"})
        EXPECT_EQ(get(port_, path).header("X-UA-Compatible"), "IE=edge") << path;
    EXPECT_EQ(firstElementOfHead(get(port_, "/hzp/missing.htm").body), kNewestDocumentMode);
}

TEST(DemoSite, EveryPageAsksForTheNewestDocumentModeFirstInItsHead) {
    int pages = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(QELVORA_DEMO_SITE_DIR)) {
        if (entry.path().extension() != ".htm") continue;
        ++pages;
        EXPECT_EQ(firstElementOfHead(contentOf(entry.path())), kNewestDocumentMode) << entry.path();
    }
    EXPECT_GT(pages, 0);
}

// IE11's document mode has flexbox but no grid layout, no gaps and no custom properties.
TEST(DemoSite, StyleUsesNoLayoutTheBrowserControlLacks) {
    const std::string style = contentOf(fs::path(QELVORA_DEMO_SITE_DIR) / "hzp" / "site.css");
    ASSERT_FALSE(style.empty());
    for (const char* feature : {"display: grid", "grid-template", "gap:", "var(--", "position: sticky"})
        EXPECT_EQ(style.find(feature), std::string::npos) << feature;
}

// The listening socket, as the kernel lists it: bound to 127.0.0.1 alone.
TEST_F(DemoServerTest, ListensOnTheLoopbackAddressOnly) {
    std::ifstream table("/proc/net/tcp");
    ASSERT_TRUE(table) << "no /proc/net/tcp to look at";
    char portInHex[8];
    std::snprintf(portInHex, sizeof portInHex, ":%04X", port_);
    std::string line, listening;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        if (state == "0A" && local.size() > 8 && local.substr(8) == portInHex) listening = local;
    }
    EXPECT_EQ(listening, std::string("0100007F") + portInHex);
}

TEST_F(DemoServerTest, PortInUseEndsItWithCodeOne) {
    std::unique_ptr<ChildProcess> second = start({"--port", std::to_string(port_), "--root", scratch_.string()});
    const std::optional<ExitStatus> status = second->waitForExit(5s);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 1);
}

struct BadCommandLine {
    const char* name;
    std::vector<std::string> arguments;
};

std::ostream& operator<<(std::ostream& out, const BadCommandLine& value) { return out << value.name; }

class BadCommandLineTest : public DemoServerTest, public testing::WithParamInterface<BadCommandLine> {};

TEST_P(BadCommandLineTest, EndsItWithCodeTwo) {
    std::vector<std::string> arguments = GetParam().arguments;
    for (std::string& argument : arguments) {
        if (argument == "ROOT") argument = (scratch_ / "site").string();
    }
    std::unique_ptr<ChildProcess> server = start(arguments);
    const std::optional<ExitStatus> status = server->waitForExit(5s);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 2);
}

INSTANTIATE_TEST_SUITE_P(CommandLines, BadCommandLineTest,
                         testing::Values(BadCommandLine{"Nothing", {}}, BadCommandLine{"NoRoot", {"--port", "0"}},
                                         BadCommandLine{"NoPort", {"--root", "ROOT"}},
                                         BadCommandLine{"PortTooLarge", {"--port", "65536", "--root", "ROOT"}},
                                         BadCommandLine{"PortNoNumber", {"--port", "http", "--root", "ROOT"}},
                                         BadCommandLine{"RootMissing", {"--port", "0", "--root", "ROOT/nothing-here"}},
                                         BadCommandLine{"UnknownOption",
                                                        {"--port", "0", "--root", "ROOT", "--listen", "0.0.0.0"}}),
                         [](const testing::TestParamInfo<BadCommandLine>& info) { return info.param.name; });

class StopSignalTest : public DemoServerTest, public testing::WithParamInterface<int> {};

TEST_P(StopSignalTest, StopsItWithCodeZeroEvenWithADelayedAnswerPending) {
    std::unique_ptr<ChildProcess> server = start({"--port", "0", "--root", (scratch_ / "site").string()});
    const int port = portOf(*server);
    ASSERT_GT(port, 0);
    std::thread slowRequest([port] { get(port, "/hzp/page.htm?delay=5000"); });
    ASSERT_TRUE(server->waitForLine(
        0, [](const std::string& line) { return line.rfind("waiting ", 0) == 0; }, 5s));
    const auto start = std::chrono::steady_clock::now();
    kill(server->pid(), GetParam());
    const std::optional<ExitStatus> status = server->waitForExit(5s);
    slowRequest.join();
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

TEST_F(DemoServerTest, StopsWhileAnEndlessPageIsBeingSent) {
    std::unique_ptr<ChildProcess> server = start({"--port", "0", "--root", (scratch_ / "site").string()});
    const int port = portOf(*server);
    ASSERT_GT(port, 0);
    std::thread endlessRequest([port] { get(port, "/fault/endless"); });
    std::this_thread::sleep_for(300ms);
    const auto start = std::chrono::steady_clock::now();
    kill(server->pid(), SIGTERM);
    const std::optional<ExitStatus> status = server->waitForExit(5s);
    endlessRequest.join();
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignalTest, testing::Values(SIGTERM, SIGINT),
                         [](const testing::TestParamInfo<int>& info) {
                             return info.param == SIGTERM ? "Term" : "Int";
                         });

}  // namespace
}  // namespace qelvora::e2e
