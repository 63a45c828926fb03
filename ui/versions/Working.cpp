#include "ui/versions/Working.h"

#include "git/OstrelGit.h"
#include "ui/kit/OTMotion.h"
#include "ui/kit/OTOrbLoader.h"
#include "ui/kit/OTSymbol.h"
#include "ui/kit/OTType.h"
#include "ui/views/Theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// The end-state tile: a rounded square of a palette fill with a tinted
// symbol in its middle; both follow the look because they are resolved at
// every paint.
class Tile final : public QWidget {
public:
    Tile() { setFixedSize(72, 72); }
    void set(const QString& symbol, Ink tint, Ink fill, double alpha) {
        symbol_ = symbol;
        tint_ = tint;
        fill_ = fill;
        alpha_ = alpha;
        update();
    }
    const QString& symbol() const { return symbol_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = inkColor(fill_, this);
        fill.setAlphaF(fill.alphaF() * alpha_);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), OTRadius::card, OTRadius::card);
        p.fillPath(shape, fill);
        const double size = 30;
        OTSymbol::paint(p, symbol_, QRectF((width() - size) / 2, (height() - size) / 2, size, size),
                        OTSymbol::Weight::regular, inkColor(tint_, this));
    }

private:
    QString symbol_;
    Ink tint_ = Ink::accentText;
    Ink fill_ = Ink::accentSoft;
    double alpha_ = 1;
};

Tile* tileOf(QWidget* w) { return static_cast<Tile*>(w); }

// While the job runs the panel keeps one height, whatever its changing lines.
constexpr int workingHeight = 260;

}  // namespace

WorkingView::WorkingView() {
    tile_ = new Tile;
    title_ = UI::label("", OTType::title(), Ink::text);
    title_->setAlignment(Qt::AlignHCenter);
    detail_ = UI::label("", OTType::label(), Ink::text2);
    detail_->setAlignment(Qt::AlignHCenter);
    // A path or an identifier in a line has no spaces to break at.
    detail_->setWordWrap(true);
    cipher_ = UI::label("", OTType::mono(11), Ink::accentText);
    cipher_->setAlignment(Qt::AlignHCenter);
    orb_ = new OTOrbLoader(96, OTOrbLoader::Mode::progress);
    setTile(u"lock.shield"_s, Ink::accentText, Ink::accentSoft);

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(static_cast<int>(OTSpace::s));
    stack->addStretch(1);
    stack->addWidget(orb_, 0, Qt::AlignHCenter);
    stack->addWidget(tile_, 0, Qt::AlignHCenter);
    stack->addSpacing(static_cast<int>(OTSpace::l - OTSpace::s));
    stack->addWidget(title_);
    stack->addWidget(detail_);
    stack->addWidget(cipher_);
    stack->addStretch(1);
    tile_->hide();
    setMinimumHeight(workingHeight);
    setAccessibleName(QString());
}

void WorkingView::setTile(const QString& symbol, Ink tint, Ink fill, double fillAlpha) {
    tileOf(tile_)->set(symbol, tint, fill, fillAlpha);
}

// The verdict takes only its own height: the room kept for the working
// orb would stay in the card as empty space around the smaller tile.
void WorkingView::showTile() {
    orb_->hide();
    tile_->show();
    setMinimumHeight(0);
}

void WorkingView::start(const std::string& title, const std::string& detail) {
    cipher_->clear();
    setTile(u"lock.shield"_s, Ink::accentText, Ink::accentSoft);
    title_->setText(qs(title));
    detail_->setText(qs(detail));
    detail_->setInk(Ink::text2);
    orb_->setProgress(0.02);
    orb_->show();
    tile_->hide();
    setMinimumHeight(workingHeight);
    setAccessibleName(qs(title));
}

void WorkingView::note(const std::string& line) {
    detail_->setText(qs(line));
    // Only the tool's steps move the orb, and never back.
    if (const auto share = OstrelGit::fraction(line)) orb_->setProgress(std::max(orb_->progress(), *share));
    setAccessibleName(title_->text() + u". "_s + qs(line));
    const auto [verb, rest] = OstrelGit::read(line);
    if (verb == "Locking") {
        lockOne(qs(rest));
        return;
    }
    const bool sent = verb == "Sending" || verb == "Writing" || verb == "Checking";
    setTile(sent ? u"checkmark.shield"_s : u"lock.shield"_s, Ink::accentText, Ink::accentSoft);
    // A new step ends the sealing frames: their dots would belong to a line
    // no longer shown.
    stopLocking();
    cipher_->clear();
}

void WorkingView::lockOne(const QString& rest) {
    stopLocking();
    // Whole characters, so a name in any script gives as many digits as it shows.
    qsizetype taken = 0;
    for (qsizetype i = 0; i < rest.size() && taken < 28; ++i)
        if (!rest.at(i).isLowSurrogate()) ++taken;
    const bool still = OTMotion::isStill();
    auto* timer = new QTimer(this);
    timer->setInterval(lockInterval);
    scramble_ = timer;
    auto ticks = std::make_shared<int>(0);
    connect(timer, &QTimer::timeout, this, [this, timer, ticks, taken, still] {
        ++*ticks;
        if (*ticks >= lockFrames || still) {
            timer->stop();
            timer->deleteLater();
            scramble_ = nullptr;
            cipher_->setText(QString(std::clamp<qsizetype>(taken, 6, 12), QChar(0x2022)));
            setTile(u"lock"_s, Ink::accentText, Ink::accentSoft);
            OTMotion::press(tile_);
            return;
        }
        static const QString alphabet = u"0123456789abcdef"_s;
        QString digits;
        for (qsizetype i = 0; i < taken; ++i) digits += alphabet.at(QRandomGenerator::system()->bounded(16));
        cipher_->setText(digits);
    });
    timer->start();
}

void WorkingView::stopLocking() {
    if (scramble_) {
        scramble_->stop();
        scramble_->deleteLater();
    }
    scramble_ = nullptr;
}

void WorkingView::finish(const std::string& title, const std::string& detail) {
    stopLocking();
    showTile();
    setTile(u"checkmark.shield"_s, Ink::ok, Ink::ok, 0.14);
    title_->setText(qs(title));
    detail_->setText(qs(detail));
    cipher_->clear();
    setAccessibleName(qs(title) + u". "_s + qs(detail));
    OTMotion::success(tile_, 72);
}

void WorkingView::fail(const std::string& title, const std::string& detail) {
    stopLocking();
    showTile();
    setTile(u"exclamationmark.triangle"_s, Ink::warn, Ink::fill);
    title_->setText(qs(title));
    detail_->setInk(Ink::warn);
    detail_->setText(qs(detail));
    cipher_->clear();
    setAccessibleName(qs(title) + u". "_s + qs(detail));
    OTMotion::shake(this);
}

void WorkingView::stop() {
    stopLocking();
    showTile();
}

QString WorkingView::titleText() const { return title_->text(); }
QString WorkingView::symbolName() const { return tileOf(tile_)->symbol(); }
double WorkingView::progress() const { return orb_->progress(); }
bool WorkingView::tileShown() const { return !tile_->isHidden(); }
bool WorkingView::locking() const { return scramble_ != nullptr; }
