// Starts like the program, on the platform's own toolkit, then stops at once
// with a fatal run-time error carrying the message given as the argument:
// what the tests see is the real error box of the platform.
#include "app/start.h"
#include "platform/native_toolkit.h"

int main(int argc, char** argv) {
    const char* message = argc > 1 ? argv[1] : "";
    return qelvora::createNativeToolkit(argc, argv)->runApplication([message](qelvora::WindowToolkit& toolkit) {
        toolkit.initialize(qelvora::qelvoraWindows(), qelvora::qelvoraHandlers());
        toolkit.fatalError(message);
        return 0;
    });
}
