#include "app/start.h"
#include "platform/native_toolkit.h"

int main(int argc, char** argv) { return qelvora::createNativeToolkit(argc, argv)->runApplication(qelvora::startQelvora); }
