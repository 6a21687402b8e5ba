#pragma once
#include "database.h"
#include "faulttable.h"
#include "requeststats.h"
#include "settings.h"
#include "standinserver.h"

// What the route handlers share: settings, the store, and the addresses the
// two servers listen on.
struct Context
{
    Settings settings;
    Database db;
    FaultTable faults;
    RequestStats stats;
    quint16 port = 0;
    quint16 gatewayPort = 0;
    bool faultsEnabled = false;
    bool https = false;
    QString certificateFile; // over HTTPS: the certificate the client must trust

    // Set when clients reach a server through something in between (a
    // proxy, a network shaper): the origins put in the addresses handed out.
    QString publicServiceOrigin;
    QString publicGatewayOrigin;

    QString scheme() const { return https ? QStringLiteral("https") : QStringLiteral("http"); }
    QString serviceOrigin() const
    {
        return publicServiceOrigin.isEmpty() ? QStringLiteral("%1://127.0.0.1:%2").arg(scheme()).arg(port)
                                             : publicServiceOrigin;
    }
    QString gatewayOrigin() const
    {
        return publicGatewayOrigin.isEmpty() ? QStringLiteral("%1://127.0.0.1:%2").arg(scheme()).arg(gatewayPort)
                                             : publicGatewayOrigin;
    }
};

// Route groups, each in its own file.
void addAuthRoutes(StandinServer &server, Context &ctx); // users/auth/{login,verify,register,profile}
void addPayRoutes(StandinServer &server, Context &ctx); // plans, admins/settings, users/auth/pay
void addLegacyRoutes(StandinServer &server, Context &ctx); // /new-api/App.php
void addContactRoutes(StandinServer &server, Context &ctx); // /api/v1/contacts
void addBookRoutes(StandinServer &server, Context &ctx); // /books/<id>, /covers/<id>.png
void addDevRoutes(StandinServer &server, Context &ctx); // /dev/... on the service port
void addGatewayRoutes(StandinServer &server, Context &ctx); // the payment gateway's own port
void addFaultRoutes(StandinServer &server, Context &ctx); // /dev/faults (only with --faults)
