/*
 * Declares the About screen's controller, which exposes the fetched page's text to QML; both
 * properties share the changed signal.
 */
#pragma once

#include "core/controller.h"
#include "models/about_models.h"

// The About screen: fetches the service's page 1 each time it is made.
class AboutController : public Controller
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the registry")
    Q_PROPERTY(QString content READ content NOTIFY changed)
    Q_PROPERTY(bool hasContent READ hasContent NOTIFY changed)
public:
    explicit AboutController(QObject *parent = nullptr);

    void onInit() override { getAbout(); }
    Q_INVOKABLE void getAbout();

    QString content() const { return m_page.content.value_or(QString()); }
    // Tells an answer with no content apart from one with empty content; in both cases content
    // reads as an empty string.
    bool hasContent() const { return m_page.content.has_value(); }

private:
    Page m_page;
};
