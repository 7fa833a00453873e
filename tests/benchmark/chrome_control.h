// Drives Chromium from outside, as the benchmark needs to take it through the
// site's sections: its DevTools protocol over the pipe pair that
// --remote-debugging-pipe opens (the browser reads commands on descriptor 3
// and writes answers on 4, each message ended by a NUL).
#pragma once

#include "child_process.h"

#include <memory>
#include <string>

namespace qelvora::e2e {

class ChromeControl {
public:
    ChromeControl();  // throws std::runtime_error
    ChromeControl(const ChromeControl&) = delete;
    ChromeControl& operator=(const ChromeControl&) = delete;
    ~ChromeControl();

    // Starts the browser with the pipe ends as its descriptors 3 and 4; the
    // command carries --remote-debugging-pipe.
    std::unique_ptr<ChildProcess> start(const Command& command);
    // Attaches to the browser's one page; needed before navigate.
    void attachToPage();
    // Starts loading the address in the page, as typing it would.
    void navigate(const std::string& address);

private:
    // Sends one command and returns its answer; throws on an error answer.
    std::string call(const std::string& method, const std::string& params, bool toPage);
    std::string readMessage();

    int toBrowser_ = -1;       // ours: commands
    int fromBrowser_ = -1;     // ours: answers and events
    int browserCommands_ = -1;  // the browser's descriptor 3
    int browserAnswers_ = -1;   // the browser's descriptor 4
    int nextId_ = 1;
    std::string session_;
    std::string pending_;  // read, not yet a whole message
};

}  // namespace qelvora::e2e
