#include "standin.h"
#include "context.h"
#include "tlsidentity.h"

#include <QDir>
#include <QSslConfiguration>

#include <QHostAddress>
#include <QTextStream>

StandIn::StandIn(QObject *parent)
    : QObject(parent)
{ }

StandIn::~StandIn()
{
    m_service.reset();
    m_gateway.reset();
    m_ctx.reset();
}

bool StandIn::start(const StandInOptions &options, QString *error)
{
    m_ctx = std::make_unique<Context>();
    if (!Settings::load(options.configFile, m_ctx->settings, error))
        return false;
    if (options.dataDir.isEmpty()) {
        if (error)
            *error = QStringLiteral("a data folder is required (--data DIR)");
        return false;
    }
    if (!m_ctx->db.open(options.dataDir, options.reset, error))
        return false;
    m_ctx->faultsEnabled = options.faults;
    m_ctx->publicServiceOrigin = options.publicServiceOrigin;
    m_ctx->publicGatewayOrigin = options.publicGatewayOrigin;

    m_service = std::make_unique<StandinServer>(
        QStringLiteral("service"), &m_ctx->faults, &m_ctx->stats, options.quiet, m_ctx->settings.limits);
    m_gateway = std::make_unique<StandinServer>(
        QStringLiteral("gateway"), &m_ctx->faults, &m_ctx->stats, options.quiet, m_ctx->settings.limits);
    addAuthRoutes(*m_service, *m_ctx);
    addPayRoutes(*m_service, *m_ctx);
    addLegacyRoutes(*m_service, *m_ctx);
    addContactRoutes(*m_service, *m_ctx);
    addBookRoutes(*m_service, *m_ctx);
    addDevRoutes(*m_service, *m_ctx);
    addGatewayRoutes(*m_gateway, *m_ctx);
    if (options.faults) {
        addFaultRoutes(*m_service, *m_ctx);
        addFaultRoutes(*m_gateway, *m_ctx);
    }
    // Another process holding the store (a second stand-in on the same data)
    // decided nothing: "busy, try again", never an answer such as "coupon used up".
    const auto busyGuard = [db = &m_ctx->db](const std::function<StandinResponse()> &handle) {
        const int before = db->busyFailures();
        StandinResponse response = handle();
        if (db->busyFailures() == before)
            return response;
        StandinResponse busy
            = StandinResponse::json(envelope(false, QStringLiteral("الخدمة مشغولة الآن، يرجى المحاولة بعد قليل")), 503);
        busy.headers.append({QByteArray("Retry-After"), QByteArray("1")});
        return busy;
    };
    m_service->setHandlerGuard(busyGuard);
    m_gateway->setHandlerGuard(busyGuard);

    QSslConfiguration tls;
    if (options.https) {
        TlsIdentity identity;
        if (!TlsIdentity::loadOrMake(QDir(options.dataDir).filePath(QStringLiteral("tls")), identity, error))
            return false;
        tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(identity.certificate);
        tls.setPrivateKey(identity.key);
        tls.setProtocol(QSsl::TlsV1_2OrLater);
        m_ctx->https = true;
        m_ctx->certificateFile = identity.certificateFile;
    }
    const QSslConfiguration *tlsOrNone = options.https ? &tls : nullptr;

    const int port = options.port >= 0 ? options.port : m_ctx->settings.port;
    const int gatewayPort = options.gatewayPort >= 0 ? options.gatewayPort : m_ctx->settings.gatewayPort;
    m_ctx->port = m_service->listen(QHostAddress::LocalHost, quint16(port), tlsOrNone);
    if (!m_ctx->port) {
        if (error)
            *error = QStringLiteral("cannot listen on 127.0.0.1:%1").arg(port);
        return false;
    }
    m_ctx->gatewayPort = m_gateway->listen(QHostAddress::LocalHost, quint16(gatewayPort), tlsOrNone);
    if (!m_ctx->gatewayPort) {
        if (error)
            *error = QStringLiteral("cannot listen on 127.0.0.1:%1 (gateway)").arg(gatewayPort);
        return false;
    }
    return true;
}

quint16 StandIn::port() const
{
    return m_ctx ? m_ctx->port : 0;
}
quint16 StandIn::gatewayPort() const
{
    return m_ctx ? m_ctx->gatewayPort : 0;
}

QList<QPair<QString, QString>> StandIn::clientSettings() const
{
    const Settings &s = m_ctx->settings;
    const QString origin = m_ctx->serviceOrigin();
    QList<QPair<QString, QString>> settings {
        {"RUVO_API_BASE_URL", origin + QStringLiteral("/api/")},
        {"RUVO_LEGACY_URL", origin + QStringLiteral("/new-api/App.php")},
        {"RUVO_LEGACY_KEY", s.legacyKey},
        {"RUVO_BOOKS_TOKEN", s.booksToken},
        {"RUVO_CONTACT_URL", origin + QStringLiteral("/api/v1/contacts")},
        {"RUVO_GATEWAY_BASE", m_ctx->gatewayOrigin()},
        {"RUVO_SUPPORT_PHONE1", s.supportPhone1},
        {"RUVO_SUPPORT_PHONE2", s.supportPhone2},
        {"RUVO_CONTACT_EMAIL1", s.contactEmail1},
        {"RUVO_CONTACT_EMAIL2", s.contactEmail2},
    };
    if (m_ctx->https)
        settings.append({"RUVO_TRUSTED_CERTIFICATE", m_ctx->certificateFile});
    return settings;
}

void StandIn::printSettings() const
{
    QTextStream out(stdout);
    const QString scheme = m_ctx->scheme();
    out << "# ruvo-standin service on " << scheme << "://127.0.0.1:" << m_ctx->port << '\n'
        << "# ruvo-standin gateway on " << scheme << "://127.0.0.1:" << m_ctx->gatewayPort << '\n';
    if (!m_ctx->publicServiceOrigin.isEmpty() || !m_ctx->publicGatewayOrigin.isEmpty())
        out << "# reached as " << m_ctx->serviceOrigin() << " and " << m_ctx->gatewayOrigin() << '\n';
    if (m_ctx->faultsEnabled)
        out << "# fault injection on: POST /dev/faults\n";
    for (const auto &[name, value] : clientSettings())
        out << name << '=' << shellQuote(value) << '\n';
    out << "# ready" << Qt::endl;
}
