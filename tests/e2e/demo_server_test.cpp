// The demo server, over real connections on the loopback interface: what it
// serves, what it refuses, its delays, and how it starts and stops.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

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

// A client's connection over the loopback interface. No wait on it lasts
// longer than kPatience, so that a server that never answers fails a test
// instead of hanging it.
class Connection {
public:
    static constexpr std::chrono::seconds kPatience{8};

    explicit Connection(int port) : socket_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        const timeval patience{kPatience.count(), 0};
        setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
        setsockopt(socket_, SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof patience);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = connect(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { close(socket_); }

    bool send(const std::string& data) {
        return connected_ &&
               ::send(socket_, data.data(), data.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(data.size());
    }
    // True once the server has sent something or closed the connection.
    bool serverSpokeWithin(std::chrono::milliseconds timeout) {
        pollfd entry{socket_, POLLIN, 0};
        return connected_ && poll(&entry, 1, static_cast<int>(timeout.count())) > 0;
    }
    // What comes until the server closes, or until `enough` bytes have come.
    std::string receive(std::size_t enough = std::string::npos) {
        std::string all;
        char buffer[4096];
        ssize_t count;
        while (connected_ && all.size() < enough && (count = read(socket_, buffer, sizeof buffer)) > 0)
            all.append(buffer, static_cast<std::size_t>(count));
        return all;
    }

private:
    int socket_;
    bool connected_ = false;
};

Response parsed(const std::string& all) {
    Response response;
    const std::size_t headEnd = all.find("\r\n\r\n");
    if (all.rfind("HTTP/1.1 ", 0) != 0 || headEnd == std::string::npos) return response;
    response.status = std::stoi(all.substr(9, 3));
    response.head = all.substr(0, headEnd);
    response.body = all.substr(headEnd + 4);
    return response;
}

// One request as written, with the path exactly as given: no client tidies it
// up. Reads until the server closes, or until `enough` bytes have come.
Response roundTrip(int port, const std::string& request, std::size_t enough = std::string::npos) {
    Connection connection(port);
    if (!connection.send(request)) return {};
    return parsed(connection.receive(enough));
}

// The request line and headers as a browser on this build's site sends them,
// without the blank line that ends them.
std::string requestHead(int port, const std::string& method, const std::string& path) {
    return method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
           "\r\nConnection: close\r\n";
}

Response get(int port, const std::string& path, const std::string& extraHeaders = "",
             std::size_t enough = std::string::npos) {
    return roundTrip(port, requestHead(port, "GET", path) + extraHeaders + "\r\n", enough);
}

// A form's fields, sent as a browser sends them.
Response post(int port, const std::string& path, const std::string& fields) {
    return roundTrip(port, requestHead(port, "POST", path) +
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
                                         "/empty/", "/empty", "/hzp/missing.htm", "/hzp/page.htm%00.txt",
                                         // A folder that does not exist, left again by "..", hides the
                                         // symbolic link behind it from a check made on the text alone.
                                         "/nothing/../folder-out/secret.txt", "/nothing/%2e%2e/folder-out/secret.txt",
                                         "/nothing/%2E%2E/link-out.txt", "/hzp/nothing/../../folder-out/secret.txt",
                                         // A browser resolves ".." before it asks, so one that comes is refused
                                         // even where it stays inside the root.
                                         "/hzp/../hzp/page.htm", "/hzp/%2e%2e/index.htm"));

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

// What a client can hold a worker of the server with: a request that never
// ends its headers, an endless answer. Fifteen is more than the library's
// own pool has workers on a machine of sixteen cores.
struct HeldConnection {
    const char* name;
    std::string (*request)(int port);
};

std::ostream& operator<<(std::ostream& out, const HeldConnection& value) { return out << value.name; }

class HeldConnectionTest : public DemoServerTest, public testing::WithParamInterface<HeldConnection> {};

TEST_P(HeldConnectionTest, FifteenOfThemHoldUpNoOtherRequest) {
    std::vector<std::unique_ptr<Connection>> held;
    for (int i = 0; i < 15; ++i) {
        held.push_back(std::make_unique<Connection>(port_));
        ASSERT_TRUE(held.back()->send(GetParam().request(port_)));
    }
    std::this_thread::sleep_for(300ms);  // for each to reach a worker
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(get(port_, "/hzp/page.htm").status, 200);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
}

INSTANTIATE_TEST_SUITE_P(
    Clients, HeldConnectionTest,
    testing::Values(HeldConnection{"HeadersNeverEnded", [](int port) { return requestHead(port, "GET", "/"); }},
                    HeldConnection{"EndlessAnswers",
                                   [](int port) { return requestHead(port, "GET", "/fault/endless") + "\r\n"; }}),
    [](const testing::TestParamInfo<HeldConnection>& info) { return info.param.name; });

// A request that comes slowly: nothing at all, a header line every 2 s (a
// longer wait than one read may take), or a line every 300 ms (in all longer
// than a whole request may take).
struct SlowRequest {
    const char* name;
    std::string start;
    std::chrono::milliseconds pace;
    std::chrono::milliseconds cutOffWithin;
};

std::ostream& operator<<(std::ostream& out, const SlowRequest& value) { return out << value.name; }

class SlowRequestTest : public DemoServerTest, public testing::WithParamInterface<SlowRequest> {};

TEST_P(SlowRequestTest, IsCutOff) {
    const auto start = std::chrono::steady_clock::now();
    Connection connection(port_);
    ASSERT_TRUE(connection.send(GetParam().start));
    bool cutOff = false;
    for (int line = 0; !cutOff && std::chrono::steady_clock::now() - start < 8s; ++line) {
        cutOff = connection.serverSpokeWithin(GetParam().pace);
        if (!cutOff) connection.send("X-Line-" + std::to_string(line) + ": slow\r\n");
    }
    ASSERT_TRUE(cutOff) << "held for 8 s";
    EXPECT_LT(std::chrono::steady_clock::now() - start, GetParam().cutOffWithin);
    EXPECT_NE(parsed(connection.receive()).status, 200);
}

INSTANTIATE_TEST_SUITE_P(Clients, SlowRequestTest,
                         testing::Values(SlowRequest{"Silent", "", 10s, 4s},
                                         SlowRequest{"LineEveryTwoSeconds", "GET / HTTP/1.1\r\n", 2s, 2500ms},
                                         SlowRequest{"LineEvery300Milliseconds", "GET / HTTP/1.1\r\n", 300ms, 5500ms}),
                         [](const testing::TestParamInfo<SlowRequest>& info) { return info.param.name; });

// A request larger than the server takes: it answers before it has read the
// rest, so the client is told instead of being read to its end.
constexpr std::size_t kLargestBody = 1024 * 1024;

struct LargeRequest {
    const char* name;
    std::string headers;             // after the usual ones
    std::string (*piece)();          // sent over and over after the headers
    std::size_t bytes;               // at most, unless the server answers first
    std::string end;                 // sent when all the bytes have gone
    int status;
};

std::ostream& operator<<(std::ostream& out, const LargeRequest& value) { return out << value.name; }

class LargeRequestTest : public DemoServerTest, public testing::WithParamInterface<LargeRequest> {};

TEST_P(LargeRequestTest, IsAnsweredWithoutBeingReadToItsEnd) {
    const LargeRequest& request = GetParam();
    Connection connection(port_);
    ASSERT_TRUE(connection.send(requestHead(port_, "POST", "/hzp/page.htm") + request.headers));
    const std::string piece = request.piece();
    std::size_t sent = 0;
    while (sent < request.bytes && !connection.serverSpokeWithin(0ms)) {
        const std::string next = piece.substr(0, request.bytes - sent);
        if (!connection.send(next)) break;
        sent += next.size();
    }
    if (sent == request.bytes) connection.send(request.end);
    EXPECT_EQ(parsed(connection.receive()).status, request.status) << sent << " bytes sent";
}

std::string formPiece() { return std::string(64 * 1024, 'a'); }
std::string chunkPiece() { return "10000\r\n" + std::string(0x10000, 'a') + "\r\n"; }
std::string headerPiece() { return "X-Filler: " + std::string(1000, 'a') + "\r\n"; }

INSTANTIATE_TEST_SUITE_P(
    Requests, LargeRequestTest,
    testing::Values(LargeRequest{"BodyAtTheLimit", "Content-Length: " + std::to_string(kLargestBody) + "\r\n\r\n",
                                 formPiece, kLargestBody, "", 200},
                    LargeRequest{"BodyAByteOverTheLimit",
                                 "Content-Length: " + std::to_string(kLargestBody + 1) + "\r\n\r\n", formPiece,
                                 kLargestBody + 1, "", 413},
                    LargeRequest{"HalfAGibibyte", "Content-Length: 536870912\r\n\r\n", formPiece, 8 << 20, "", 413},
                    LargeRequest{"BodyOfNoLength", "Transfer-Encoding: chunked\r\n\r\n", chunkPiece, 8 << 20,
                                 "0\r\n\r\n", 411},
                    LargeRequest{"EightMebibytesOfHeaders", "", headerPiece, 8 << 20, "Content-Length: 0\r\n\r\n",
                                 400}),
    [](const testing::TestParamInfo<LargeRequest>& info) { return info.param.name; });

// Only the names this site goes by are answered, so that a page of another
// site cannot reach the server through a name of its own that it points at
// 127.0.0.1 (DNS rebinding). PORT stands for the server's port.
struct HostCase {
    const char* name;
    std::optional<std::string> host;
    int status;
};

std::ostream& operator<<(std::ostream& out, const HostCase& value) { return out << value.name; }

class HostTest : public DemoServerTest, public testing::WithParamInterface<HostCase> {};

TEST_P(HostTest, DecidesWhetherTheRequestIsAnswered) {
    std::string request = "GET /hzp/page.htm HTTP/1.1\r\nConnection: close\r\n";
    if (std::optional<std::string> host = GetParam().host) {
        for (std::size_t at; (at = host->find("PORT")) != std::string::npos;)
            host->replace(at, 4, std::to_string(port_));
        request += "Host: " + *host + "\r\n";
    }
    const Response response = roundTrip(port_, request + "\r\n");
    EXPECT_EQ(response.status, GetParam().status);
    EXPECT_EQ(response.body.find("页面</title>") != std::string::npos, GetParam().status == 200);
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, HostTest,
    testing::Values(HostCase{"LoopbackAddress", "127.0.0.1:PORT", 200}, HostCase{"LocalhostName", "localhost:PORT", 200},
                    HostCase{"NameInCapitals", "LocalHost:PORT", 200},
                    HostCase{"SiteAddressHost", QELVORA_SITE_HOST ":PORT", 200},
                    HostCase{"OtherName", "rebound.example:PORT", 421},
                    HostCase{"OtherNameWithoutPort", "rebound.example", 421},
                    HostCase{"LoopbackWithoutPort", "127.0.0.1", 421}, HostCase{"OtherPort", "127.0.0.1:1", 421},
                    HostCase{"NameAfterThePort", "127.0.0.1:PORT.rebound.example", 421},
                    HostCase{"TwoHosts", "127.0.0.1:PORT\r\nHost: rebound.example:PORT", 421},
                    HostCase{"NoHost", std::nullopt, 421}),
    [](const testing::TestParamInfo<HostCase>& info) { return info.param.name; });

// A request path goes to the log with its control characters written out, so
// that it can neither add lines of its own nor send a terminal escapes.
struct LoggedPath {
    const char* requested;
    const char* logged;
};

std::ostream& operator<<(std::ostream& out, const LoggedPath& value) { return out << value.requested; }

class LoggedPathTest : public DemoServerTest, public testing::WithParamInterface<LoggedPath> {};

TEST_P(LoggedPathTest, ComesWithItsControlCharactersEscaped) {
    const std::size_t mark = server_->lineCount();
    get(port_, GetParam().requested);
    EXPECT_TRUE(server_->waitForLine(
        mark, [](const std::string& line) { return line == GetParam().logged; }, 5s));
    EXPECT_FALSE(server_->waitForLine(
        mark,
        [](const std::string& line) {
            return line == "GET /forged 200" ||
                   std::any_of(line.begin(), line.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; });
        },
        0ms));
}

INSTANTIATE_TEST_SUITE_P(Paths, LoggedPathTest,
                         testing::Values(LoggedPath{"/a%0aGET%20/forged%20200", "GET /a\\x0aGET /forged 200 404"},
                                         LoggedPath{"/b%1b%5b2J%1b%5dtitle%07", "GET /b\\x1b[2J\\x1b]title\\x07 404"},
                                         LoggedPath{"/c%0d%7f%09", "GET /c\\x0d\\x7f\\x09 404"},
                                         LoggedPath{"/d%c2%9b31m", "GET /d\\xc2\\x9b31m 404"},
                                         LoggedPath{"/e%5cx0a", "GET /e\\x5cx0a 404"},
                                         LoggedPath{"/hzp/%E5%93%81%E7%89%8C", "GET /hzp/品牌 404"}));

TEST_F(DemoServerTest, EndlessFaultEndsItsPageAtTheFaultTimeLimit) {
    std::unique_ptr<ChildProcess> server =
        start({"--port", "0", "--root", (scratch_ / "site").string(), "--fault-time-limit", "1500"});
    const int port = portOf(*server);
    ASSERT_GT(port, 0);
    const auto start = std::chrono::steady_clock::now();
    const Response response = get(port, "/fault/endless");
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, 1500ms);
    EXPECT_LT(took, 4s);
    ASSERT_EQ(response.status, 200);
    const std::string end = "</body></html>\n\r\n0\r\n\r\n";
    ASSERT_GE(response.body.size(), end.size());
    EXPECT_EQ(response.body.substr(response.body.size() - end.size()), end) << "the page did not end whole";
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
                                         BadCommandLine{"FaultTimeLimitZero",
                                                        {"--port", "0", "--root", "ROOT", "--fault-time-limit", "0"}},
                                         BadCommandLine{"FaultTimeLimitNoNumber",
                                                        {"--port", "0", "--root", "ROOT", "--fault-time-limit", "1s"}},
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
