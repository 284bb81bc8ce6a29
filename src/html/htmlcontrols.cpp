// Form controls: the box the layout reserves for each (measured at the pane's font), the key the
// viewer puts its widget there by, and the controls drawn where there is no widget (printing).
#include <litehtml.h>

#include <algorithm>

#include <QFontMetrics>
#include <QPainter>
#include <QPolygonF>

#include "html/htmlfx.h"

namespace eb::html {
namespace fx {

namespace {

// A form control: the layout reserves its box (like a picture), the viewer puts a real widget there.
class FxControl : public Fx<litehtml::el_image> {
public:
    FxControl(const std::shared_ptr<litehtml::document>& doc, TDocContainer* c, int id) : Fx(doc, c) {
        key_ = "eb-control:" + std::to_string(id);
        el_image::set_attr("src", key_.c_str());
    }
    void set_attr(const litehtml::tchar_t* name, const litehtml::tchar_t* val) override {
        if (name && Lower(name) == "src") return;  // the reserved-box key stays
        Fx::set_attr(name, val);
    }
    void parse_attributes() override {
        container_->SetControlSize(key_, MeasureControl());
        Fx::parse_attributes();
    }
    void draw(litehtml::uint_ptr hdc, int x, int y, const litehtml::position* clip) override {
        auto* p = reinterpret_cast<QPainter*>(hdc);
        if (!p) return;
        litehtml::position pos = m_pos;
        pos.x += x;
        pos.y += y;
        const QRect r(pos.x, pos.y, pos.width, pos.height);
        if (clip && !r.intersects(QRect(clip->x, clip->y, clip->width, clip->height))) return;
        // The printed (and widget-less) form, drawn as the controls look on the screen.
        const std::string tag = Lower(get_tagName() ? get_tagName() : "");
        const std::string type = tag == "input" ? Lower(get_attr("type", "text")) : std::string();
        if (type == "checkbox" || type == "radio") return DrawMark(p, r, type == "radio");
        if (type == "submit" || type == "reset" || type == "button") return DrawButton(p, r);
        p->save();
        p->setPen(QColor(128, 128, 128));
        p->setBrush(Qt::white);
        p->drawRect(r.adjusted(0, 0, -1, -1));
        p->setPen(Qt::black);
        p->setFont(Font());
        p->drawText(r.adjusted(3, 0, -3, 0), Qt::AlignVCenter | Qt::AlignLeft, CurrentText());
        p->restore();
    }
    const std::string& Key() const { return key_; }
    QString CurrentText() const {
        const std::string tag = Lower(get_tagName() ? get_tagName() : "");
        if (tag == "textarea") {
            litehtml::tstring t;
            for (auto& child : m_children) child->get_text(t);
            return QString::fromUtf8(t.c_str());
        }
        if (tag != "select") {
            const std::string type = Lower(get_attr("type", "text"));
            if (type == "checkbox" || type == "radio") return get_attr("checked") ? QStringLiteral("x") : QString();
            QString v = QString::fromUtf8(get_attr("value", ""));
            if (v.isEmpty() && type == "submit") v = QStringLiteral("Submit");
            if (v.isEmpty() && type == "reset") v = QStringLiteral("Reset");
            if (type == "password") v.fill(QChar('*'));
            return v;
        }
        QString first, selected;
        for (auto& child : m_children) {
            if (Lower(child->get_tagName() ? child->get_tagName() : "") != "option") continue;
            litehtml::tstring t;
            child->get_text(t);
            if (first.isNull()) first = QString::fromUtf8(t.c_str()).simplified();
            if (child->get_attr("selected")) selected = QString::fromUtf8(t.c_str()).simplified();
        }
        return selected.isNull() ? first : selected;
    }

private:
    // A raised grey face with its caption in the middle.
    void DrawButton(QPainter* p, const QRect& r) const {
        p->save();
        p->fillRect(r, QColor(224, 224, 224));
        p->fillRect(QRect(r.left(), r.top(), r.width(), 1), Qt::white);
        p->fillRect(QRect(r.left(), r.top(), 1, r.height()), Qt::white);
        p->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), QColor(64, 64, 64));
        p->fillRect(QRect(r.right(), r.top(), 1, r.height()), QColor(64, 64, 64));
        p->fillRect(QRect(r.left() + 1, r.bottom() - 1, r.width() - 2, 1), QColor(160, 160, 160));
        p->fillRect(QRect(r.right() - 1, r.top() + 1, 1, r.height() - 2), QColor(160, 160, 160));
        p->setPen(Qt::black);
        p->setFont(Font());
        p->drawText(r, Qt::AlignCenter, CurrentText());
        p->restore();
    }
    // A sunken white box (a circle for radios) with a tick (a dot) when checked.
    void DrawMark(QPainter* p, const QRect& r, bool radio) const {
        const int side = std::min({13, r.width(), r.height()});
        const QRectF box(r.center().x() - side / 2.0 + 0.5, r.center().y() - side / 2.0 + 0.5, side - 1, side - 1);
        p->save();
        p->setRenderHint(QPainter::Antialiasing, true);
        p->setPen(QPen(QColor(112, 112, 112), 1));
        p->setBrush(Qt::white);
        if (radio) p->drawEllipse(box);
        else p->drawRect(box);
        if (get_attr("checked")) {
            p->setPen(Qt::NoPen);
            p->setBrush(Qt::black);
            if (radio) {
                p->drawEllipse(box.center(), side / 5.0, side / 5.0);
            } else {
                p->setPen(QPen(Qt::black, 2));
                p->setBrush(Qt::NoBrush);
                const QPointF c = box.center();
                const double u = side / 13.0;
                p->drawPolyline(QPolygonF({c + QPointF(-3.5 * u, 0), c + QPointF(-1 * u, 2.5 * u), c + QPointF(3.5 * u, -3 * u)}));
            }
        }
        p->restore();
    }
    QFont Font() const { return QFont(container_->ResolveFamily(container_->Settings().DefFontName), -1); }
    QSize MeasureControl() const {
        QFont f = container_->ResolveFont(container_->Settings().DefFontName, container_->get_default_font_size(), 400, false, 0);
        QFontMetrics m(f);
        const std::string tag = Lower(get_tagName() ? get_tagName() : "");
        const int avg = std::max(1, m.averageCharWidth());
        auto number = [&](const char* attr, int def, int hi) { return std::clamp(Int(Attr(this, attr)).value_or(def), 1, hi); };
        if (tag == "textarea")
            return QSize(std::min(number("cols", 20, 500) * avg + 12, 4000), std::min(number("rows", 2, 500) * m.lineSpacing() + 10, 4000));
        if (tag == "input") {
            const std::string type = Lower(get_attr("type", "text"));
            if (type == "checkbox" || type == "radio") return QSize(18, 18);
            if (type == "submit" || type == "reset" || type == "button")
                return QSize(std::min(m.horizontalAdvance(CurrentText()) + 20, 2000), m.height() + 10);
            return QSize(std::min(number("size", 20, 500) * avg + 10, 4000), m.height() + 8);
        }
        int w = 0;
        for (auto& child : m_children) {
            litehtml::tstring t;
            child->get_text(t);
            w = std::max(w, m.horizontalAdvance(QString::fromUtf8(t.c_str()).simplified()));
        }
        return QSize(std::min(w + 32, 2000), m.height() + 8);
    }
    std::string key_;
};

}  // namespace

std::shared_ptr<litehtml::element> NewControl(const std::shared_ptr<litehtml::document>& doc, TDocContainer* c, int id) {
    return std::make_shared<FxControl>(doc, c, id);
}

}  // namespace fx

QString ControlText(const litehtml::element* el) {
    auto* c = dynamic_cast<const fx::FxControl*>(el);
    return c ? c->CurrentText() : QString();
}
std::string ControlKey(const litehtml::element* el) {
    auto* c = dynamic_cast<const fx::FxControl*>(el);
    return c ? c->Key() : std::string();
}

}  // namespace eb::html
