#include "provider/ClientProvider.h"

void ClientProvider::runTest() {}
