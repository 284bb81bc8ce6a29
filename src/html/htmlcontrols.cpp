// Form controls: the box the layout reserves for each (sized as browsers size their default
// controls at the page's font size), the key the viewer puts its widget there by, and the controls
// drawn where there is no widget (printing, rendering to a picture).
#include <litehtml.h>

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QPainter>
#include <QPolygonF>

#include "html/htmlfx.h"

namespace eb::html {
namespace fx {

namespace {

// The text of controls, as browsers size it: 8/3 px below the page's default size (13.33 px of 16,
// 8.33 of the pane's 11), kept between whole pixels as the container keeps page text.
struct TControlFont {
    QFont whole;   // the nearest whole size, for widgets
    QFont scaled;  // eight times the size
    double scale = 1;
    int ascent = 0, descent = 0;  // rounded, as browsers round them
    int average = 0, widest = 0;  // character widths, rounded

    TControlFont(TDocContainer* c, bool mono) {
        const double px = std::max(1.0, c->get_default_font_size() - 8.0 / 3);
        const QString faces = mono ? QStringLiteral("monospace") : c->Settings().DefFontName;
        whole = c->ResolveFont(faces, static_cast<int>(std::lround(px)), 400, false, 0);
        scaled = c->ResolveFont(faces, static_cast<int>(std::lround(px * 8)), 400, false, 0);
        scale = px / scaled.pixelSize();
        const QFontMetricsF m(scaled);
        ascent = static_cast<int>(std::lround(m.ascent() * scale));
        descent = static_cast<int>(std::lround(m.descent() * scale));
        average = std::max(1, static_cast<int>(std::lround(m.averageCharWidth() * scale)));
        widest = std::max(average, static_cast<int>(std::lround(m.maxWidth() * scale)));
    }
    int LineHeight() const { return ascent + descent; }
    double Width(const QString& text) const { return QFontMetricsF(scaled).horizontalAdvance(text) * scale; }
    void Draw(QPainter* p, double x, double baseline, const QString& text) const {
        p->save();
        p->setFont(scaled);
        p->translate(x, baseline);
        p->scale(scale, scale);
        p->drawText(QPointF(0, 0), text);
        p->restore();
    }
};

// The grey of browsers' control edges, and the blue of a checked box.
const QColor kEdge(118, 118, 118);
const QColor kChecked(0, 117, 255);

// A form control: the layout reserves its box (like a picture), the viewer puts a real widget there.
// Sizes, edges and the line it sits on are those of browsers' default controls: a field or a
// button is its text's line high with 1 px padding and a 2 px border, its text on the line's
// baseline; a check box or a radio is 13 px with margins, its bottom on the baseline.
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
        const std::string type = Type();
        if (type == "checkbox" || type == "radio") {
            const bool radio = type == "radio";
            AddAttrStyle("margin-top", "3px");
            AddAttrStyle("margin-right", "3px");
            AddAttrStyle("margin-bottom", radio ? "0" : "3px");
            AddAttrStyle("margin-left", radio ? "5px" : "4px");
        }
    }
    // From the bottom of the margin box up to the baseline of the line.
    int get_base_line() override { return content_margins_bottom() + below_; }
    void draw(litehtml::uint_ptr hdc, int x, int y, const litehtml::position* clip) override {
        auto* p = reinterpret_cast<QPainter*>(hdc);
        if (!p) return;
        litehtml::position pos = m_pos;
        pos.x += x;
        pos.y += y;
        const QRect r(pos.x, pos.y, pos.width, pos.height);
        if (clip && !r.intersects(QRect(clip->x, clip->y, clip->width, clip->height))) return;
        // The printed (and widget-less) form, drawn as browsers draw their controls.
        const std::string type = Type();
        if (type == "checkbox" || type == "radio") return DrawMark(p, r, type == "radio");
        const bool area = Tag() == "textarea";
        const TControlFont f(container_, area);
        const bool button = type == "submit" || type == "reset" || type == "button";
        p->save();
        p->setRenderHint(QPainter::Antialiasing, true);
        p->setPen(QPen(kEdge, 1));
        p->setBrush(button ? QColor(239, 239, 239) : QColor(Qt::white));
        p->drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
        p->setClipRect(r.adjusted(1, 1, -1, -1), Qt::IntersectClip);
        p->setPen(Qt::black);
        QString text = CurrentText();
        if (type == "password") text.fill(QChar(0x2022));
        const int top = area ? 3 : Tag() == "select" ? 2 : 3;  // edge and padding above the text
        if (button) {
            f.Draw(p, r.left() + (r.width() - f.Width(text)) / 2, r.top() + top + f.ascent, text);
        } else if (area) {
            const QStringList lines = text.split('\n');
            for (int i = 0; i < lines.size() && top + i * f.LineHeight() < r.height(); ++i)
                f.Draw(p, r.left() + 3, r.top() + top + f.ascent + i * f.LineHeight(), lines[i]);
        } else {
            f.Draw(p, r.left() + 4, r.top() + top + f.ascent, text);
        }
        if (Tag() == "select") {
            // The drop-down arrow: a chevron by the right edge.
            const QPointF c(r.right() - 8.5, r.top() + r.height() / 2.0);
            p->setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
            p->setBrush(Qt::NoBrush);
            p->drawPolyline(QPolygonF({c + QPointF(-4, -2), c + QPointF(0, 2), c + QPointF(4, -2)}));
        }
        p->restore();
    }
    const std::string& Key() const { return key_; }
    QFont WidgetFont() const { return TControlFont(container_, Tag() == "textarea").whole; }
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
    const std::string& Tag() const {
        if (tag_.empty()) tag_ = Lower(get_tagName() ? get_tagName() : "");
        return tag_;
    }
    std::string Type() const { return Tag() == "input" ? Lower(Trim(get_attr("type", "text"))) : std::string(); }

    // A white box with a grey edge (a circle for radios); checked: blue with a white tick (a blue dot).
    void DrawMark(QPainter* p, const QRect& r, bool radio) const {
        const int side = std::min({13, r.width(), r.height()});
        const QRectF box(r.center().x() - side / 2.0 + 0.5, r.center().y() - side / 2.0 + 0.5, side - 1, side - 1);
        const bool checked = get_attr("checked") != nullptr;
        p->save();
        p->setRenderHint(QPainter::Antialiasing, true);
        p->setPen(QPen(checked ? kChecked : kEdge, 1));
        p->setBrush(checked && !radio ? kChecked : QColor(Qt::white));
        if (radio) p->drawEllipse(box);
        else p->drawRoundedRect(box, 2, 2);
        if (checked) {
            if (radio) {
                p->setPen(Qt::NoPen);
                p->setBrush(kChecked);
                p->drawEllipse(box.center(), side / 3.6, side / 3.6);
            } else {
                p->setPen(QPen(Qt::white, 2));
                p->setBrush(Qt::NoBrush);
                const QPointF c = box.center();
                const double u = side / 13.0;
                p->drawPolyline(QPolygonF({c + QPointF(-3.5 * u, 0), c + QPointF(-1 * u, 2.5 * u), c + QPointF(3.5 * u, -3 * u)}));
            }
        }
        p->restore();
    }
    QSize MeasureControl() {
        const std::string type = Type();
        auto number = [&](const char* attr, int def, int hi) {
            const int n = Int(Attr(this, attr)).value_or(def);
            return std::clamp(n > 0 ? n : def, 1, hi);
        };
        below_ = 0;
        if (Tag() == "textarea") {
            // Columns of the fixed font, the room of a scroll bar, 2 px padding and a 1 px edge.
            const TControlFont mono(container_, true);
            return QSize(std::min(number("cols", 20, 500) * mono.average + 16 + 6, 4000),
                         std::min(number("rows", 2, 500) * mono.LineHeight() + 6, 4000));
        }
        const TControlFont f(container_, false);
        if (type == "checkbox" || type == "radio") return QSize(13, 13);
        if (Tag() == "input" && (type == "submit" || type == "reset" || type == "button")) {
            below_ = f.descent + 3;
            return QSize(std::min(static_cast<int>(std::lround(f.Width(CurrentText()))) + 16, 2000), f.LineHeight() + 6);
        }
        if (Tag() == "input") {
            // `size` average characters and the widest one's excess, 2 px padding and edge each side.
            below_ = f.descent + 3;
            return QSize(std::min(number("size", 20, 500) * f.average + f.widest - f.average + 8, 4000), f.LineHeight() + 6);
        }
        // A drop-down list: its widest option, padding and the arrow's room, a 1 px edge.
        double w = 0;
        for (auto& child : m_children) {
            litehtml::tstring t;
            child->get_text(t);
            w = std::max(w, f.Width(QString::fromUtf8(t.c_str()).simplified()));
        }
        below_ = f.descent + 2;
        return QSize(std::min(static_cast<int>(std::ceil(w - 0.01)) + 22, 2000), f.LineHeight() + 4);
    }
    std::string key_;
    mutable std::string tag_;
    int below_ = 0;  // from the bottom of the box up to the baseline of its text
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
QFont ControlFont(const litehtml::element* el) {
    auto* c = dynamic_cast<const fx::FxControl*>(el);
    return c ? c->WidgetFont() : QFont();
}

}  // namespace eb::html
