#include "ui/views/KindIcon.h"

#include "ui/kit/OT.h"
#include "ui/kit/OTSymbol.h"
#include "ui/kit/OTType.h"
#include "ui/views/Theme.h"

#include <QPainter>

#include <cstdint>
#include <map>

using namespace Qt::Literals::StringLiterals;

namespace BrandLogo {
QColor colour(const std::string& name, const QWidget* widget) {
    static const std::map<std::string, std::uint32_t> colours{
        {"javascript", 0xF7DF1E}, {"swift", 0xF05138}, {"xcode", 0x147EFB}, {"rust", 0},       {"python", 0x3776AB}, {"go", 0x00ADD8},
        {"android", 0x34A853},    {"ruby", 0xCC342D},  {"php", 0x777BB4},   {"dotnet", 0x512BD4}, {"flutter", 0x02569B},
        {"cplusplus", 0x00599C},  {"git", 0xF05032},   {"github", 0},       {"npm", 0xCB3837},  {"docker", 0x2496ED}};
    const auto it = colours.find(name);
    if (it == colours.end() || it->second == 0) return OT::text().in(widget);
    return OT::rgb(it->second);
}
}  // namespace BrandLogo

KindIcon::KindIcon(ProjectKind kind, int size, std::optional<std::string> symbol, QWidget* parent) : QWidget(parent) {
    setFixedSize(size, size);
    radius_ = size >= 34 ? OTRadius::control + 1 : OTRadius::tiny + 1;
    symbolSize_ = size >= 34 ? 17 : 14;
    setKind(kind, std::move(symbol));
}

void KindIcon::setKind(ProjectKind kind, std::optional<std::string> symbol) {
    QString name = qs(symbol ? *symbol : std::string(kind.symbol()));
    name.replace(u".fill"_s, QString());
    if (!OTSymbol::has(name)) name = qs(symbol ? *symbol : std::string(kind.symbol()));
    if (name != symbol_) update();
    symbol_ = name;
    setToolTip(qs(kind.label()));
    setAccessibleName(qs(kind.label()));
}

void KindIcon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(OT::line().in(this), 1));
    p.setBrush(OT::sunken().in(this));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius_, radius_);
    const QRectF box((width() - symbolSize_) / 2, (height() - symbolSize_) / 2, symbolSize_, symbolSize_);
    OTSymbol::paint(p, symbol_, box, OTSymbol::Weight::regular, OT::text2().in(this));
}
