// Table layout: the grid filled without the engine's search up the rows, the columns split as
// browsers split them (auto table layout) with the engine replaying those widths, and a table's
// cell styles and clipped drawing of its rows.
#include <litehtml.h>
#include <iterators.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>

#include "html/htmlfx.h"

namespace eb::html {
namespace fx {

namespace {

// Whole pixels from widths in floating point, summing as their total rounds.
std::vector<int> Rounded(const std::vector<double>& w) {
    std::vector<int> out(w.size());
    double sum = 0;
    long done = 0;
    for (std::size_t i = 0; i < w.size(); ++i) {
        sum += w[i];
        const long upto = std::lround(sum);
        out[i] = static_cast<int>(upto - done);
        done = upto;
    }
    return out;
}

// A table column as the auto layout sees it: the widths of its narrowest and widest content, and
// the width the page gives it (fixed pixels, or a percentage of the table).
struct TColumnFit {
    int min = 0;
    int max = 0;
    bool fixed = false;
    double percent = 0;
};

// Column widths for a table of this width, as browsers split it (their auto table layout): from
// every column at its narrowest, percentage columns take their share first, then fixed columns
// their widths, then auto columns grow towards their widest content in proportion to how much
// they can grow; a table wider than all that spreads the rest by the columns' widest content.
std::vector<int> DistributeColumns(const std::vector<TColumnFit>& cols, int target) {
    const std::size_t n = cols.size();
    std::vector<double> w(n);
    std::vector<double> pct(n, 0);
    double percentLeft = 100;
    double gMin = 0, gPct = 0, gSpec = 0, gMax = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const TColumnFit& c = cols[i];
        if (c.percent > 0 && percentLeft > 0) {
            const double p = std::min(c.percent, percentLeft);
            percentLeft -= p;
            pct[i] = std::max<double>(c.min, p * target / 100.0);
        }
        const bool percent = pct[i] > 0;
        gMin += c.min;
        gPct += percent ? pct[i] : c.min;
        gSpec += percent ? pct[i] : c.fixed ? c.max : c.min;
        gMax += percent ? pct[i] : c.max;
    }
    auto lerp = [](double from, double to, double t) { return from + (to - from) * t; };
    for (std::size_t i = 0; i < n; ++i) {
        const TColumnFit& c = cols[i];
        const bool percent = pct[i] > 0;
        if (target <= gMin) w[i] = c.min;
        else if (target <= gPct) w[i] = percent ? lerp(c.min, pct[i], (target - gMin) / (gPct - gMin)) : c.min;
        else if (target <= gSpec) w[i] = percent ? pct[i] : c.fixed ? lerp(c.min, c.max, (target - gPct) / (gSpec - gPct)) : c.min;
        else if (target <= gMax) w[i] = percent ? pct[i] : c.fixed ? c.max : lerp(c.min, c.max, (target - gSpec) / (gMax - gSpec));
        else w[i] = percent ? pct[i] : c.max;
    }
    if (target > gMax) {
        // What is left goes to the auto columns by their widest content, else to the fixed ones by
        // their widths, else to the percentage ones by their percentages.
        const double excess = target - gMax;
        for (int kind = 0; kind < 3; ++kind) {
            std::vector<std::size_t> take;
            double weight = 0;
            for (std::size_t i = 0; i < n; ++i) {
                const bool percent = pct[i] > 0;
                if ((kind == 0 && !percent && !cols[i].fixed) || (kind == 1 && !percent && cols[i].fixed) || (kind == 2 && percent)) {
                    take.push_back(i);
                    weight += kind == 2 ? cols[i].percent : cols[i].max;
                }
            }
            if (take.empty()) continue;
            for (std::size_t i : take) {
                const double share = weight > 0 ? (kind == 2 ? cols[i].percent : cols[i].max) / weight : 1.0 / take.size();
                w[i] += excess * share;
            }
            break;
        }
    }
    return Rounded(w);
}

// The rows of cells of a table's grid. The engine keeps them to itself and, for every cell it
// adds, looks through all the rows above for one reaching down into it: on long tables most of
// building the document goes there. The grid is filled here as the engine fills it, with what
// reaches down from above kept per column.
using TGridRows = litehtml::table_grid::rows;
TGridRows& GridRows(litehtml::table_grid& grid);
template <TGridRows litehtml::table_grid::*Rows>
struct TGridRowsOf {
    friend TGridRows& GridRows(litehtml::table_grid& grid) { return grid.*Rows; }
};
template struct TGridRowsOf<&litehtml::table_grid::m_cells>;

void FillGrid(litehtml::table_grid& grid, const litehtml::element::ptr& table) {
    litehtml::go_inside_table inside;
    litehtml::table_rows_selector rowSelector;
    litehtml::table_cells_selector cellSelector;
    TGridRows& rows = GridRows(grid);
    std::vector<long long> reach;  // by column: the last row a cell above spans down to
    litehtml::elements_iterator rowIt(table, &inside, &rowSelector);
    for (litehtml::element::ptr row = rowIt.next(false); row; row = rowIt.next(false)) {
        grid.begin_row(row);
        const long long r = static_cast<long long>(rows.size()) - 1;
        litehtml::elements_iterator cellIt(row, &inside, &cellSelector);
        for (litehtml::element::ptr el = cellIt.next(); el; el = cellIt.next(false)) {
            litehtml::table_cell cell;
            cell.el = el;
            cell.colspan = std::atoi(el->get_attr("colspan", "1"));
            cell.rowspan = std::atoi(el->get_attr("rowspan", "1"));
            cell.borders = el->get_borders();
            std::vector<litehtml::table_cell>& line = rows.back();
            while (line.size() < reach.size() && reach[line.size()] >= r) line.emplace_back();
            if (cell.rowspan > 1) {
                if (reach.size() <= line.size()) reach.resize(line.size() + 1, -1);
                reach[line.size()] = std::max(reach[line.size()], r + cell.rowspan - 1);
            }
            const int colspan = cell.colspan;
            line.push_back(std::move(cell));
            for (int i = 1; i < colspan; ++i) line.emplace_back();
        }
    }
}

}  // namespace

// The engine splits a table's width among its columns by a rule of its own (growing columns by
// how much their content can shrink, capping the widest content at the table's room, ignoring
// the widths of fixed and percentage columns past a point). The cells are measured here, the
// columns split as browsers split them, and the engine's layout then runs with each cell
// reporting its column's width for both its narrowest and its widest content, so that its own
// split lands on the same widths; its positioning, rows and heights stay as they are.
template <class Base>
int Fx<Base>::RenderTable(int x, int y, int max_width, bool second_pass) {
    litehtml::table_grid& grid = *this->m_grid;
    const int ncols = grid.cols_count(), nrows = grid.rows_count();
    this->calc_outlines(max_width);
    const bool fixedWidth = !this->m_css_width.is_predefined();
    int room = max_width;
    if (fixedWidth) room = this->calc_width(max_width) - this->m_padding.width() - this->m_borders.width();
    else if (room) room -= this->content_margins_left() + this->content_margins_right();
    int spacing = 0;
    if (this->m_border_collapse == litehtml::border_collapse_separate) {
        spacing = this->m_border_spacing_x * (ncols + 1);
    } else {
        spacing -= std::min(this->border_left(), grid.column(0).border_left);
        spacing -= std::min(this->border_right(), grid.column(ncols - 1).border_right);
        for (int c = 1; c < ncols; ++c) spacing -= std::min(grid.column(c).border_left, grid.column(c - 1).border_right);
    }
    const int avail = std::max(1, room - spacing);
    constexpr int kWide = 1 << 20;

    std::vector<TColumnFit> cols(ncols);
    std::vector<bool> covered(ncols, false);
    struct Span {
        int col, span, min, max;
    };
    std::vector<Span> spans;
    for (int c = 0; c < ncols; ++c) {
        const litehtml::css_length& w = grid.column(c).css_width;
        if (w.is_predefined()) continue;
        if (w.units() == litehtml::css_units_percentage) cols[c].percent = std::max(0.0f, w.val());
        else cols[c].fixed = true;
    }
    for (int r = 0; r < nrows; ++r)
        for (int c = 0; c < ncols; ++c) {
            litehtml::table_cell* cell = grid.cell(c, r);
            if (!cell || !cell->el) continue;
            // The narrowest and the widest content, the widest not cut at the table's room;
            // content that grows with any room (percentage widths) is measured at the room.
            int mn = cell->el->render(0, 0, 1);
            int mx = cell->el->render(0, 0, kWide);
            if (mx >= kWide / 10 * 9) mx = cell->el->render(0, 0, avail);
            const int span = std::clamp(cell->colspan, 1, ncols - c);
            if (span > 1) {
                spans.push_back({c, span, mn, mx});
                continue;
            }
            const litehtml::css_length& w = grid.column(c).css_width;
            if (cols[c].fixed && w.units() != litehtml::css_units_percentage) {
                // A fixed width (of the cell's content, its padding and frame come on top) is the
                // widest a column wants; nowrap holds it as the narrowest too.
                const int fixed = w.calc_percent(room) + cell->el->content_margins_left() + cell->el->content_margins_right();
                if (cell->el->get_attr("nowrap")) mn = std::max(mn, fixed);
                mx = std::max(mn, fixed);
            }
            covered[c] = true;
            cols[c].min = std::max(cols[c].min, mn);
            cols[c].max = std::max(cols[c].max, std::max(mx, mn));
        }
    // Every column needs a cell of its own for the engine to take its width back.
    if (std::find(covered.begin(), covered.end(), false) != covered.end()) return Base::render(x, y, max_width, second_pass);
    std::stable_sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.span < b.span; });
    for (const Span& sp : spans) {
        const int inner = this->m_border_collapse == litehtml::border_collapse_separate ? this->m_border_spacing_x * (sp.span - 1) : 0;
        for (int pass = 1; pass >= 0; --pass) {  // the widest first, by the columns' own widest content
            const int want = (pass == 0 ? sp.min : std::max(sp.min, sp.max)) - inner;
            double have = 0, weight = 0;
            for (int c = sp.col; c < sp.col + sp.span; ++c) {
                have += pass == 0 ? cols[c].min : cols[c].max;
                weight += cols[c].max;
            }
            if (want <= have) continue;
            std::vector<double> add(sp.span);
            for (int k = 0; k < sp.span; ++k) add[k] = (want - have) * (weight > 0 ? cols[sp.col + k].max / weight : 1.0 / sp.span);
            const std::vector<int> grow = Rounded(add);
            for (int k = 0; k < sp.span; ++k) {
                TColumnFit& col = cols[sp.col + k];
                (pass == 0 ? col.min : col.max) += grow[k];
            }
        }
        for (int c = sp.col; c < sp.col + sp.span; ++c) cols[c].max = std::max(cols[c].max, cols[c].min);
    }
    double colsMin = 0, colsMax = 0;
    for (const TColumnFit& c : cols) {
        colsMin += c.min;
        colsMax += c.max;
    }
    int target = 0;
    if (fixedWidth) {
        target = std::max<int>(room - spacing, static_cast<int>(colsMin));
    } else {
        // Percentage columns widen an auto table until each gets its share of it.
        double percentSum = 0, otherMax = 0, widest = colsMax;
        for (const TColumnFit& c : cols) {
            if (c.percent > 0) widest = std::max(widest, c.max * 100.0 / c.percent);
            else otherMax += c.max;
            percentSum += c.percent;
        }
        if (percentSum > 0) widest = percentSum < 100 ? std::max(widest, otherMax * 100.0 / (100 - percentSum)) : (otherMax > 0 ? kWide : widest);
        target = static_cast<int>(std::max(colsMin, std::min(widest, static_cast<double>(avail))));
    }
    const std::vector<int> widths = DistributeColumns(cols, target);

    // The engine's layout, each cell reporting the width found for it.
    std::vector<litehtml::css_length> saved(ncols);
    for (int c = 0; c < ncols; ++c) {
        saved[c] = grid.column(c).css_width;
        grid.column(c).css_width.predef(0);
    }
    std::vector<Fx<litehtml::el_td>*> replayed;
    for (int r = 0; r < nrows; ++r)
        for (int c = 0; c < ncols; ++c) {
            litehtml::table_cell* cell = grid.cell(c, r);
            auto* fx = cell ? dynamic_cast<Fx<litehtml::el_td>*>(cell->el.get()) : nullptr;
            if (!fx) continue;
            const int span = std::clamp(cell->colspan, 1, ncols - c);
            int w = 0;
            for (int k = c; k < c + span; ++k) w += widths[k];
            fx->replayWidth_ = w;
            fx->replayCalls_ = 0;
            replayed.push_back(fx);
        }
    Base::render(x, y, max_width, second_pass);
    for (auto* fx : replayed) fx->replayWidth_ = -1;
    for (int c = 0; c < ncols; ++c) grid.column(c).css_width = saved[c];
    // What the table asks of the block around it: its width at this room, with its frame.
    return target + spacing + this->m_padding.width() + this->m_borders.width();
}

// Only tables lay out their columns.
template int Fx<litehtml::el_table>::RenderTable(int x, int y, int max_width, bool second_pass);

template <class Base>
void Fx<Base>::HideBorders(unsigned sides) {
    hiddenSides_ |= sides;
    ApplyHiddenBorders();
}

template <class Base>
void Fx<Base>::ApplyHiddenBorders() {
    auto hide = [](litehtml::css_border& b, int& width) {
        b.width.set_value(0, litehtml::css_units_px);
        b.style = litehtml::border_style_none;
        width = 0;
    };
    if (hiddenSides_ & kLeft) hide(this->m_css_borders.left, this->m_borders.left);
    if (hiddenSides_ & kRight) hide(this->m_css_borders.right, this->m_borders.right);
    if (hiddenSides_ & kTop) hide(this->m_css_borders.top, this->m_borders.top);
    if (hiddenSides_ & kBottom) hide(this->m_css_borders.bottom, this->m_borders.bottom);
}

#define EB_FX_HIDDEN(B) \
    template void Fx<B>::HideBorders(unsigned sides); \
    template void Fx<B>::ApplyHiddenBorders();
EB_FX_BASES(EB_FX_HIDDEN)
#undef EB_FX_HIDDEN

namespace {

class FxTable : public Fx<litehtml::el_table>, public ICellStyles {
public:
    using Fx::Fx;
    // The engine's own init, with the grid filled without its search up the rows (see FillGrid).
    void init() override {
        Build();
        // The grid takes its cells' borders as it is filled: filled again once hidden ones won.
        if (HideCollapsedBorders()) Build();
    }
    const Props& CellProps() const override {
        if (!cellProps_) {
            cellProps_.emplace();
            TableCellProps(this, *cellProps_);
        }
        return *cellProps_;
    }

    // The rows take the extents of their cells (rows are drawn from the table's origin, as its
    // cells are): a clipped draw walks only the rows that reach the clip.
    void NoteDrawExtent(int top, int bottom, bool keep) override {
        Fx::NoteDrawExtent(top, bottom, keep);
        rowExtents_.clear();
        if (keep || !m_grid) return;
        for (int r = 0; r < m_grid->rows_count(); ++r) {
            const auto* row = dynamic_cast<const IAttrStyled*>(m_grid->row(r).el_row.get());
            int t = 0, b = 0;
            bool k = false;
            if (!row || !row->DrawExtentOf(t, b, k) || k) {
                rowExtents_.clear();
                return;
            }
            rowExtents_.emplace_back(t, b);
        }
    }

    // The engine's walk of a table (captions, then each row's background and cells) over the
    // rows that reach the clip.
    void draw_children(litehtml::uint_ptr hdc, int x, int y, const litehtml::position* clip, litehtml::draw_flag flag,
                       int zindex) override {
        if (!clip || !container_ || !container_->ClippedDraw() || !m_grid || rowExtents_.empty() ||
            rowExtents_.size() != static_cast<std::size_t>(m_grid->rows_count()) ||
            (m_display != litehtml::display_table && m_display != litehtml::display_inline_table))
            return Fx::draw_children(hdc, x, y, clip, flag, zindex);
        if (y + inkBottom_ < clip->y || y + inkTop_ >= clip->y + clip->height) return;
        litehtml::position pos = m_pos;
        pos.x += x;
        pos.y += y;
        for (auto& caption : m_grid->captions()) {
            if (flag == litehtml::draw_block) caption->draw(hdc, pos.x, pos.y, clip);
            caption->draw_children(hdc, pos.x, pos.y, clip, flag, zindex);
        }
        for (int row = 0; row < m_grid->rows_count(); ++row) {
            const auto [top, bottom] = rowExtents_[static_cast<std::size_t>(row)];
            if (pos.y + bottom < clip->y || pos.y + top >= clip->y + clip->height) continue;
            if (flag == litehtml::draw_block) m_grid->row(row).el_row->draw_background(hdc, pos.x, pos.y, clip);
            for (int col = 0; col < m_grid->cols_count(); ++col) {
                litehtml::table_cell* cell = m_grid->cell(col, row);
                if (!cell || !cell->el) continue;
                if (flag == litehtml::draw_block) cell->el->draw(hdc, pos.x, pos.y, clip);
                cell->el->draw_children(hdc, pos.x, pos.y, clip, flag, zindex);
            }
        }
    }

private:
    void Build() {
        if (!StyleMemo(container_) || (m_display != litehtml::display_table && m_display != litehtml::display_inline_table))
            return Fx::init();
        if (m_grid) m_grid->clear();
        else m_grid = std::make_unique<litehtml::table_grid>();
        FillGrid(*m_grid, shared_from_this());
        for (auto& el : m_children)
            if (el->get_display() == litehtml::display_table_caption) m_grid->captions().push_back(el);
        m_grid->finish();
        for (auto& el : m_children) el->init();
    }

    // Collapsed borders: a hidden one wins over every border it meets. The table's hidden sides
    // take the borders of the cells along them, a cell's hidden side its neighbour's there too
    // (layout tables drawn with border=1 and "border-collapse: collapse; border: hidden" show
    // only the lines between their cells). True when a border went.
    bool HideCollapsedBorders() {
        if (m_border_collapse != litehtml::border_collapse_collapse || !m_grid) return false;
        const int rows = m_grid->rows_count(), cols = m_grid->cols_count();
        if (!rows || !cols) return false;
        auto hidden = [](const litehtml::element* el, const char* side) {
            const char* v = el->get_style_property((std::string("border-") + side + "-style").c_str(), false, "none");
            return v && std::string_view(v) == "hidden";
        };
        unsigned table = 0;
        if (m_css_borders.left.style == litehtml::border_style_hidden) table |= kLeft;
        if (m_css_borders.right.style == litehtml::border_style_hidden) table |= kRight;
        if (m_css_borders.top.style == litehtml::border_style_hidden) table |= kTop;
        if (m_css_borders.bottom.style == litehtml::border_style_hidden) table |= kBottom;
        // Each cell by its place: the grid leaves the places a span covers empty.
        std::vector<litehtml::element*> at(static_cast<std::size_t>(rows * cols), nullptr);
        struct TPlaced {
            litehtml::element* el;
            int row, col, rowspan, colspan;
        };
        std::vector<TPlaced> cells;
        bool any = table != 0;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                litehtml::table_cell* cell = m_grid->cell(c, r);
                if (!cell || !cell->el) continue;
                const TPlaced p{cell->el.get(), r, c, std::clamp(cell->rowspan, 1, rows - r), std::clamp(cell->colspan, 1, cols - c)};
                for (int rr = r; rr < r + p.rowspan; ++rr)
                    for (int cc = c; cc < c + p.colspan; ++cc) at[static_cast<std::size_t>(rr * cols + cc)] = p.el;
                cells.push_back(p);
                any = any || hidden(p.el, "left") || hidden(p.el, "right") || hidden(p.el, "top") || hidden(p.el, "bottom");
            }
        if (!any) return false;
        std::vector<unsigned> sides(cells.size(), 0);
        std::unordered_map<const litehtml::element*, std::size_t> index;
        for (std::size_t i = 0; i < cells.size(); ++i) index[cells[i].el] = i;
        auto mark = [&](litehtml::element* el, unsigned side) {
            if (!el) return;
            auto it = index.find(el);
            if (it != index.end()) sides[it->second] |= side;
        };
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const TPlaced& p = cells[i];
            if (p.col == 0) sides[i] |= table & kLeft;
            if (p.col + p.colspan == cols) sides[i] |= table & kRight;
            if (p.row == 0) sides[i] |= table & kTop;
            if (p.row + p.rowspan == rows) sides[i] |= table & kBottom;
            if (hidden(p.el, "left")) {
                sides[i] |= kLeft;
                if (p.col > 0)
                    for (int r = p.row; r < p.row + p.rowspan; ++r) mark(at[static_cast<std::size_t>(r * cols + p.col - 1)], kRight);
            }
            if (hidden(p.el, "right")) {
                sides[i] |= kRight;
                if (p.col + p.colspan < cols)
                    for (int r = p.row; r < p.row + p.rowspan; ++r) mark(at[static_cast<std::size_t>(r * cols + p.col + p.colspan)], kLeft);
            }
            if (hidden(p.el, "top")) {
                sides[i] |= kTop;
                if (p.row > 0)
                    for (int c = p.col; c < p.col + p.colspan; ++c) mark(at[static_cast<std::size_t>((p.row - 1) * cols + c)], kBottom);
            }
            if (hidden(p.el, "bottom")) {
                sides[i] |= kBottom;
                if (p.row + p.rowspan < rows)
                    for (int c = p.col; c < p.col + p.colspan; ++c) mark(at[static_cast<std::size_t>((p.row + p.rowspan) * cols + c)], kTop);
            }
        }
        bool changed = false;
        if (table) {
            HideBorders(table);
            changed = true;
        }
        for (std::size_t i = 0; i < cells.size(); ++i)
            if (sides[i])
                if (auto* s = dynamic_cast<IAttrStyled*>(cells[i].el)) {
                    s->HideBorders(sides[i]);
                    changed = true;
                }
        return changed;
    }

    mutable std::optional<Props> cellProps_;
    std::vector<std::pair<int, int>> rowExtents_;  // per row of the grid, as the rows noted them
};

}  // namespace

std::shared_ptr<litehtml::element> NewTable(const std::shared_ptr<litehtml::document>& doc, TDocContainer* c) {
    return std::make_shared<FxTable>(doc, c);
}

}  // namespace fx
}  // namespace eb::html
