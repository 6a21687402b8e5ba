#pragma once
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <memory>

struct Context;
class StandinServer;

struct StandInOptions
{
    int port = -1; // -1: from the settings; 0: any free port
    int gatewayPort = -1;
    QString dataDir; // required
    QString configFile; // empty: the embedded demo settings
    bool reset = false;
    bool quiet = false;
    bool faults = false; // enables POST /dev/faults
    bool https = false; // TLS on both ports, with the identity kept in <dataDir>/tls
    QString publicServiceOrigin; // empty: the address it listens on
    QString publicGatewayOrigin;
};

// The whole stand-in: the service server and the gateway server, both on
// 127.0.0.1, over one SQLite store.
class StandIn : public QObject
{
    Q_OBJECT
public:
    explicit StandIn(QObject *parent = nullptr);
    ~StandIn() override;

    bool start(const StandInOptions &options, QString *error);

    quint16 port() const;
    quint16 gatewayPort() const;

    // The client settings that talk to this instance, in print order.
    QList<QPair<QString, QString>> clientSettings() const;
    // Writes the addresses (as '#' comments) and the settings as
    // RUVO_NAME='value' lines, then "# ready", and flushes.
    void printSettings() const;

private:
    std::unique_ptr<Context> m_ctx;
    std::unique_ptr<StandinServer> m_service;
    std::unique_ptr<StandinServer> m_gateway;
};
