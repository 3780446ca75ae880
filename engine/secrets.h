// The proxy password (7007): kept in the desktop's Secret Service (libsecret, schema
// "org.orvane.engine.ProxyPassword", attribute "setting") when the session offers one, and always in
// memory for the running session. Without a service, or when the service refuses a change, the
// password lives for the session only. It is never written to a file nor logged.
#pragma once

#include <QString>

namespace qelengine {

// The current password: the one the service holds when it answers, else the session's.
QString keptProxyPassword();
// Makes `password` the current one; an empty password removes the stored secret.
void keepProxyPassword(const QString& password);

// For the test build of the library only: the folder named by ORVANE_ENGINE_SECRET_TEST_DIR (read at
// each use; unset means no service) stands in for the Secret Service, which is then never asked.
void useSecretFolderFromEnvironment();

}  // namespace qelengine
