/*
 * Talks to Chromium in NUL-ended JSON messages over two pipes. The constructor makes both pipes,
 * start lends the browser one end of each while it is launched, and the other two ends stay here.
 * Commands go out through call, which numbers them and then takes messages from readMessage until
 * the one with its number arrives. The order is start, then attachToPage, which stores the session
 * id, then navigate, which uses it. Failures are thrown as std::runtime_error.
 */
#include "chrome_control.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

namespace qelvora::e2e {

namespace {

// Limits the wait for one message, not for a whole call: each event that arrives before the answer
// starts a new 20 seconds.
constexpr int kAnswerTimeoutMs = 20000;
// Descriptors of our own above the few a child is given, so that placing the
// browser's ends at 3 and 4 never overwrites one of them.
constexpr int kFirstPrivateDescriptor = 64;

// Takes over fd: the original is closed even when the copy fails. The copy gets the lowest free
// number from 64 up and is closed on exec.
int privateCopy(int fd) {
    const int copy = fcntl(fd, F_DUPFD_CLOEXEC, kFirstPrivateDescriptor);
    close(fd);
    if (copy < 0) throw std::runtime_error(std::string("fcntl: ") + std::strerror(errno));
    return copy;
}

// The value of the first "key":"value" pair at or after `from`.
std::string stringField(const std::string& message, const std::string& key, std::size_t from = 0) {
    // The match needs the exact spelling without spaces around the colon. A missing key gives an
    // empty string.
    const std::string opening = "\"" + key + "\":\"";
    const auto at = message.find(opening, from);
    if (at == std::string::npos) return {};
    const auto start = at + opening.size();
    return message.substr(start, message.find('"', start) - start);
}

// A descriptor of this process put at `target` for the time of one fork, and
// whatever stood there put back afterwards.
class Placed {
public:
    Placed(int source, int target) : target_(target) {
        flags_ = fcntl(target, F_GETFD);
        // Closed on exec, so the child does not inherit the saved descriptor. If nothing was open
        // at target, saved_ stays -1 and the destructor just closes target.
        if (flags_ >= 0) saved_ = fcntl(target, F_DUPFD_CLOEXEC, kFirstPrivateDescriptor);
        // dup2 leaves close-on-exec off on the new descriptor, which is what lets target survive
        // into the child although source has the flag set.
        if (dup2(source, target) < 0) throw std::runtime_error(std::string("dup2: ") + std::strerror(errno));
    }
    Placed(const Placed&) = delete;
    Placed& operator=(const Placed&) = delete;
    ~Placed() {
        if (saved_ < 0) {
            close(target_);
            return;
        }
        dup2(saved_, target_);
        // The dup2 above cleared the descriptor flags, so they are set again from the value read
        // at the start.
        fcntl(target_, F_SETFD, flags_);
        close(saved_);
    }

private:
    int target_;
    int flags_ = -1;
    int saved_ = -1;
};

}  // namespace

ChromeControl::ChromeControl() {
    int commands[2];
    int answers[2];
    if (pipe2(commands, O_CLOEXEC) != 0 || pipe2(answers, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("pipe2: ") + std::strerror(errno));
    browserCommands_ = privateCopy(commands[0]);
    toBrowser_ = privateCopy(commands[1]);
    fromBrowser_ = privateCopy(answers[0]);
    browserAnswers_ = privateCopy(answers[1]);
}

ChromeControl::~ChromeControl() {
    for (int fd : {toBrowser_, fromBrowser_, browserCommands_, browserAnswers_}) {
        if (fd >= 0) close(fd);
    }
}

std::unique_ptr<ChildProcess> ChromeControl::start(const Command& command) {
    std::unique_ptr<ChildProcess> browser;
    {
        // Both placements last only for this block, also when the launch throws. A second start
        // would fail here, because the browser's ends are -1 by then.
        const Placed commands(browserCommands_, 3);
        const Placed answers(browserAnswers_, 4);
        browser = std::make_unique<ChildProcess>(command);
    }
    // Only the browser holds its ends now: its end of the answers closes
    // with it, which ends a read here instead of leaving it waiting.
    close(browserCommands_);
    close(browserAnswers_);
    browserCommands_ = browserAnswers_ = -1;
    return browser;
}

std::string ChromeControl::readMessage() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerTimeoutMs);
    for (;;) {
        // Looks at what is left over before reading, since one read can bring several messages:
        // after "A\0B" this returns A and keeps B for the next call.
        if (const auto end = pending_.find('\0'); end != std::string::npos) {
            std::string message = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            return message;
        }
        // Measured against the fixed deadline, so a message that trickles in by pieces does not
        // extend its own time.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd readable{fromBrowser_, POLLIN, 0};
        if (left.count() <= 0 || poll(&readable, 1, static_cast<int>(left.count())) <= 0)
            throw std::runtime_error("Chromium did not answer");
        char buffer[65536];
        const ssize_t count = read(fromBrowser_, buffer, sizeof buffer);
        if (count <= 0) throw std::runtime_error("Chromium closed its control pipe");
        pending_.append(buffer, static_cast<std::size_t>(count));
    }
}

std::string ChromeControl::call(const std::string& method, const std::string& params, bool toPage) {
    const int id = nextId_++;
    std::string message = "{\"id\":" + std::to_string(id) + ",\"method\":\"" + method + "\",\"params\":" + params;
    if (toPage) message += ",\"sessionId\":\"" + session_ + "\"";
    message += "}";
    message.push_back('\0');
    if (write(toBrowser_, message.data(), message.size()) != static_cast<ssize_t>(message.size()))
        throw std::runtime_error("cannot write to Chromium's control pipe");
    // Events come in between; the answer starts with its command's number.
    const std::string answerStart = "{\"id\":" + std::to_string(id) + ",";
    // The comma in answerStart keeps number 1 from matching 12. Messages that do not match are
    // dropped, not kept for later.
    for (;;) {
        std::string answer = readMessage();
        if (!answer.starts_with(answerStart)) continue;
        if (answer.find("\"error\":") != std::string::npos)
            throw std::runtime_error("Chromium refused " + method + ": " + answer);
        return answer;
    }
}

void ChromeControl::attachToPage() {
    const std::string targets = call("Target.getTargets", "{}", false);
    const auto page = targets.find("\"type\":\"page\"");
    if (page == std::string::npos) throw std::runtime_error("Chromium has no page: " + targets);
    // Goes back to the brace that opens the page's own entry, so that targetId is not taken from a
    // target listed earlier.
    const auto object = targets.rfind('{', page);
    const std::string target = stringField(targets, "targetId", object);
    const std::string attached =
        call("Target.attachToTarget", "{\"targetId\":\"" + target + "\",\"flatten\":true}", false);
    session_ = stringField(attached, "sessionId");
    if (session_.empty()) throw std::runtime_error("Chromium gave no session: " + attached);
}

void ChromeControl::navigate(const std::string& address) {
    // Returns once the browser has answered the command; nothing here waits for the page to finish
    // loading.
    call("Page.navigate", "{\"url\":\"" + address + "\"}", true);
}

}  // namespace qelvora::e2e
