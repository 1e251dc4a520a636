#pragma once

#include "model/deep_link_source.h"

#include <QLocalServer>
#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>

// The kiv links of this user's session. The first running client owns a local socket that only this user
// can reach; a second start hands its link over to that socket and ends, so links opened while the client
// runs reach the running one. The same socket carries a request to exit (`kiv --quit`, as the uninstaller
// runs it).
class SingleInstanceLinks : public DeepLinkSource {
    Q_OBJECT
public:
    // Becomes the running instance, or, when one already runs, hands it the link (if any) and answers null.
    static std::unique_ptr<SingleInstanceLinks> claim(const QString& socketName, std::optional<QUrl> link);

    // Asks the running instance to exit and waits, at most `limit`, until it has ended. False when none
    // runs.
    static bool askRunningToExit(const QString& socketName, std::chrono::milliseconds limit);

    QCoro::Task<std::optional<QUrl>> initialLink() override;
    void release() override;

private:
    SingleInstanceLinks(std::optional<QUrl> startLink, std::unique_ptr<QLocalServer> server);
    void acceptConnection();

    std::optional<QUrl> m_startLink;
    std::unique_ptr<QLocalServer> m_server;
};

// The name of this user's link socket: a path in the user's private runtime folder where the system has
// one, else a name that carries a secret of the user's, so no other user can take the name first.
QString kivLinkSocketName();

// A random secret kept in `folder` (created there on first use, readable by its owner only); empty when it
// can be neither read nor created.
QString userSecretToken(const QString& folder);

// The command line the system runs for a kiv link: the program, then "--" so that no link, however
// crafted, is read as an option, then the link.
QString kivSchemeCommand(const QString& programPath);

// Registers the kiv scheme for this user so the system opens such links with this program: in the user's
// classes on Windows, through the user's desktop entry on Linux unless the client is installed there.
void registerKivScheme(const QString& programPath);
