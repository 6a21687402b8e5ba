#pragma once
#include "database.h"
#include "faulttable.h"
#include "httpserver.h"
#include "requeststats.h"
#include "settings.h"

// What the route handlers share: settings, the store, and the addresses the
// two servers listen on.
struct Context {
    Settings settings;
    Database db;
    FaultTable faults;
    RequestStats stats;
    quint16 port = 0;
    quint16 gatewayPort = 0;
    bool faultsEnabled = false;

    QString serviceOrigin() const { return QStringLiteral("http://127.0.0.1:%1").arg(port); }
    QString gatewayOrigin() const { return QStringLiteral("http://127.0.0.1:%1").arg(gatewayPort); }
};

// Route groups, each in its own file.
void addAuthRoutes(HttpServer &server, Context &ctx);      // users/auth/{login,verify,register,profile}
void addPayRoutes(HttpServer &server, Context &ctx);       // plans, admins/settings, users/auth/pay
void addLegacyRoutes(HttpServer &server, Context &ctx);    // /new-api/App.php
void addContactRoutes(HttpServer &server, Context &ctx);   // /api/v1/contacts
void addBookRoutes(HttpServer &server, Context &ctx);      // /books/<id>, /covers/<id>.png
void addDevRoutes(HttpServer &server, Context &ctx);       // /dev/... on the service port
void addGatewayRoutes(HttpServer &server, Context &ctx);   // the payment gateway's own port
void addFaultRoutes(HttpServer &server, Context &ctx);     // /dev/faults (only with --faults)
