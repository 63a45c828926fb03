/*
 * Asks the versions tool on a worker to connect, after closing the shown dialog, and toasts the
 * outcome; only a success reaches connected(), which hands the project selected at that moment to
 * refreshCard_.
 */
#include "ui/versions/VaultConnect.h"

#include "language/L.h"
#include "ui/dialogs/DialogHost.h"
#include "ui/dialogs/Modal.h"
#include "ui/kit/Background.h"
#include "ui/model/WindowModel.h"
#include "ui/model/WindowSources.h"
#include "ui/views/Toast.h"

#include <QPointer>

#include <utility>

VaultConnect::VaultConnect(const WindowModel& model, DialogHost& host, const WindowSources& sources,
                           FlowWindow window, std::function<void(const Project&)> refreshCard)
    : model_(model), host_(&host), sources_(sources), window_(std::move(window)), refreshCard_(std::move(refreshCard)) {}

void VaultConnect::press() {
    host_->closeShown();
    QPointer<VaultConnect> self(this);
    Background::run(
        this, [tool = sources_.versions, stop = window_.stop()] { return tool.connect(stop); },
        [self](platform::Status connected) {
            // The object can be gone by the time the worker answers, and a stopped answer tells
            // the user nothing.
            if (!self || connected.wasStopped()) return;
            if (!connected) {
                Toast::warn(connected.error().message, self->window_.widget);
                return;
            }
            self->connected();
        });
}

void VaultConnect::connected() {
    Toast::show(L::t("Connected to your Vault. Versions are kept there now.", "تم الربط بـ Vault. تُحفظ النسخ هناك الآن."),
                "checkmark.circle.fill", window_.widget);
    const auto& selected = model_.selected();
    // With nothing selected there is no card to read again; the toast has already been shown.
    if (!selected) return;
    for (const auto& p : model_.result().projects)
        if (p.id() == *selected) {
            refreshCard_(p);
            break;
        }
}
