#pragma once

#include "utils/mail_transport.h"

#include <QObject>

// The mail module's one object: Qt's plugin loader makes it when the core first asks for the transport.
class CurlTransport final : public QObject, public MailTransport {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VERESIYE_MAIL_TRANSPORT_IID)
    Q_INTERFACES(MailTransport)

public:
    std::pair<bool, QString> send(const SmtpAccount& account, const QByteArray& mail_from, const QStringList& mailboxes,
                                  const QByteArray& message) const override;
    std::pair<bool, QString> test_login(const SmtpAccount& account) const override;
};
