#include "app/sslcontext.h"

void forgetSslContext() {}
