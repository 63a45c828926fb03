// The family's views: the sign-in view in its states, the trusted apps list
// and the connect sheet.

#include "config/AppConfig.h"
#include "ui/family/OTConnectSheet.h"
#include "ui/family/OTSignIn.h"
#include "ui/family/OTTrustedAppsList.h"
#include "platform/Defaults.h"
#include "ui/kit/gallery/GalleryParts.h"

using namespace Qt::StringLiterals;

namespace gallery::detail {

namespace {

// Makes a new view on each call with the same words and size, so what sets the three views apart
// is done by the caller afterwards. The domain in the words is looked up through the standard
// defaults, not typed here.
family::OTSignIn* signIn() {
    auto* view = new family::OTSignIn(u"Ostrel Zoru"_s,
                                      tr2("Sign in to back up your projects' settings and keep them in step "
                                          "on your other computers.",
                                          "سجّل الدخول لتنسخ إعدادات مشاريعك احتياطيًا وتبقيها متوافقة على حاسوباتك الأخرى."),
                                      {}, std::nullopt, L::signInWords(AppConfig::websiteDomain(platform::Defaults::standard())));
    // A fixed size keeps the row from stretching one state more than another; three views side by
    // side take 900 pixels plus the gaps.
    view->setFixedSize(300, 600);
    return view;
}

}  // namespace

// The views are added in the order the caption names them, so a new state needs its words at the
// same place in both languages.
QWidget* signInPage() {
    Sheet s;
    auto* line = s.row(tr2("Sign-in view: plain, with the bar's account, waiting",
                           "عرض تسجيل الدخول: عادي، مع حساب الشريط، بالانتظار"));
    line->addWidget(signIn());
    auto* offered = signIn();
    offered->setBar(family::OTConnectAccount{std::string("Ada Lovelace"), "ada@example.com"});
    line->addWidget(offered);
    // Left without a bar account, so this view shows the effect of waiting alone.
    auto* waiting = signIn();
    waiting->waiting(true);
    line->addWidget(waiting);
    return s.done();
}

QWidget* connectPage() {
    Sheet s;
    auto* line = s.row(tr2("Connect sheet and trusted apps", "لوحة الربط والتطبيقات الموثوقة"));
    // The first app is looked up by its identifier, the second is put together from a name and the
    // running application's icon. The first permission passes no second line and the other does,
    // so both row shapes are seen.
    auto* sheet = new family::OTConnectSheet(
        family::OTConnectApp::installed("com.ostrel.lens"), family::OTConnectApp{u"Ostrel Zoru"_s, QApplication::windowIcon()},
        {{u"folder"_s, tr2("See the projects Ostrel Zoru found", "رؤية المشاريع التي وجدها Ostrel Zoru"), std::nullopt},
         {u"trash"_s, tr2("Ask Ostrel Zoru to clean up", "طلب التنظيف من Ostrel Zoru"),
          tr2("Nothing is removed without your OK.", "لا يُزال شيء دون موافقتك.")}},
        family::OTConnectAccount{std::string("Ada Lovelace"), "ada@example.com"}, true);
    // Top alignment lets the sheet and the card beside it keep their own heights; without it the
    // row could stretch the shorter to match the taller.
    line->addWidget(sheet, 0, Qt::AlignTop);
    auto* card = new OTCard(14);
    auto* inside = new QVBoxLayout(card);
    inside->setContentsMargins(OTSpace::l, OTSpace::l, OTSpace::l, OTSpace::l);
    inside->addWidget(caption(tr2("Let in without asking", "السماح دون سؤال")));
    // No store: every box starts on, and ticking one keeps nothing of the app's.
    inside->addWidget(new family::OTTrustedAppsList(family::OTTrust({})));
    line->addWidget(card, 0, Qt::AlignTop);
    return s.done();
}

}  // namespace gallery::detail
