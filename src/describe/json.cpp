// The catalogue as JSON, for authors checking how their description is read.
#include <charconv>
#include <cstdio>
#include <string_view>

#include "describe/about.h"
#include "describe/catalogue.h"
#include "describe/dialog.h"
#include "store/text1251.h"

namespace eb {

namespace {

// Everything is appended to one string in place: a catalogue has thousands of values, and a
// temporary string per value and key cost more than the reading of the description itself.
class JsonWriter {
public:
    // Call once, after the outermost object is closed: the buffer is moved out and the writer is
    // left without its text.
    std::string Take() { return std::move(out_) + "\n"; }

    // An empty key means the object is the root or an array element. Each Begin needs its matching
    // End, because the pair pushes and pops one nesting level.
    void BeginObject(std::string_view key = {}) { Open(key, '{'); }
    void EndObject() { Close('}'); }
    void BeginArray(std::string_view key = {}) { Open(key, '['); }
    void EndArray() { Close(']'); }

    void Str(std::string_view key, std::string_view bytes1251) {
        Item(key);
        Quote(bytes1251);
    }
    void Int(std::string_view key, long long v) {
        Item(key);
        Number(v);
    }
    void Bool(std::string_view key, bool v) { Raw(key, v ? "true" : "false"); }
    void Null(std::string_view key) { Raw(key, "null"); }
    // Written as [red, green, blue] on one line. Only the key goes through Item; the numbers are
    // appended directly, since Item would put each on a line of its own.
    void Color(std::string_view key, TColor c) {
        Item(key);
        out_ += '[';
        Number(ColorRed(c));
        out_ += ", ";
        Number(ColorGreen(c));
        out_ += ", ";
        Number(ColorBlue(c));
        out_ += ']';
    }
    void Styles(std::string_view key, TFontStyles s) {
        Item(key);
        out_ += '[';
        // The names already carry their quotes, so they are appended without Quote. The table
        // order fixes the output order: bold and underline set together give ["bold",
        // "underline"], and no bits give [].
        const std::pair<TFontStyles, std::string_view> names[] = {
            {fsBold, "\"bold\""}, {fsItalic, "\"italic\""}, {fsUnderline, "\"underline\""}, {fsStrikeOut, "\"strikeout\""}};
        bool first = true;
        for (const auto& [bit, name] : names) {
            if (!(s & bit)) continue;
            if (!first) out_ += ", ";
            out_ += name;
            first = false;
        }
        out_ += ']';
    }
    void Strings(std::string_view key, const TDynamicStringArray& list) {
        Item(key);
        out_ += '[';
        // The separator goes before every entry but the first, so an empty list comes out as []
        // and no comma trails.
        for (std::size_t k = 0; k < list.size(); ++k) {
            if (k) out_ += ", ";
            Quote(list[k]);
        }
        out_ += ']';
    }
    void Points(std::string_view key, const std::vector<RPoint>& points) {
        Item(key);
        out_ += '[';
        for (std::size_t k = 0; k < points.size(); ++k) {
            // Each point becomes its own pair, so (1, 2) and (3, 4) give [[1, 2], [3, 4]].
            out_ += k ? ", [" : "[";
            Number(points[k].x);
            out_ += ", ";
            Number(points[k].y);
            out_ += ']';
        }
        out_ += ']';
    }

private:
    void Number(long long v) {
        // The longest 64-bit value takes 20 characters with its sign, so the conversion fits and
        // its error code needs no test. No terminator is written, hence the append up to r.ptr.
        char buf[24];
        const auto r = std::to_chars(buf, buf + sizeof buf, v);
        out_.append(buf, r.ptr);
    }
    // Windows-1251 bytes as a JSON string: runs of plain ASCII are copied as they are.
    void Quote(std::string_view bytes1251) {
        out_ += '"';
        // run is the start of the bytes not yet copied. At a byte that needs treatment the pending
        // run is flushed and run moves past that byte. For a"b the quote at index 1 flushes a,
        // sets run to 2 and writes the escaped quote; the append after the loop adds b.
        std::size_t run = 0;
        for (std::size_t i = 0; i < bytes1251.size(); ++i) {
            // char may be signed; without the cast, bytes from 0x80 up could be negative and be
            // taken for control characters.
            const auto c = static_cast<unsigned char>(bytes1251[i]);
            if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') continue;
            out_.append(bytes1251.data() + run, i - run);
            run = i + 1;
            if (c == '"' || c == '\\') {
                out_ += '\\';
                out_ += static_cast<char>(c);
            } else if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out_ += buf;
            } else {
                // Windows-1251 uses one byte per character, so each byte can be converted alone
                // without splitting a character.
                out_ += Cp1251ToUtf8(bytes1251.substr(i, 1));
            }
        }
        out_.append(bytes1251.data() + run, bytes1251.size() - run);
        out_ += '"';
    }
    // Puts the separator, line break, indentation and key in front of a value. Whoever writes a
    // value calls this exactly once for it, or the commas go wrong. With no container open, as for
    // the root, nothing precedes the value.
    void Item(std::string_view key) {
        if (!first_.empty()) {
            // The flag is still true for the first member, which therefore gets no comma; clearing
            // it makes the next member write one.
            if (!first_.back()) out_ += ',';
            first_.back() = false;
            out_ += '\n';
            out_.append(2 * first_.size(), ' ');
        }
        if (!key.empty()) {
            Quote(key);
            out_ += ": ";
        }
    }
    // value must already be valid JSON, as it is appended without quoting or escaping.
    void Raw(std::string_view key, std::string_view value) {
        Item(key);
        out_ += value;
    }
    void Open(std::string_view key, char c) {
        // Item has to run before the new level is pushed, so that the comma and indentation are
        // those of the enclosing container.
        Item(key);
        out_ += c;
        first_.push_back(true);
    }
    void Close(char c) {
        // The flag is read before the pop discards it. An empty container closes on the same line,
        // as {} or []; otherwise the bracket goes on a new line, indented by the depth left after
        // the pop. A container must be open here.
        bool empty = first_.back();
        first_.pop_back();
        if (!empty) {
            out_ += '\n';
            out_.append(2 * first_.size(), ' ');
        }
        out_ += c;
    }

    std::string out_;
    // One flag per open container, true while it has no members yet. The size is also the nesting
    // depth, at two spaces of indentation per level.
    std::vector<bool> first_;
};

// Without a key the record is an array element, as WriteList passes it; with one it is a named
// member, as the header's "minimize" and "close" are. The key strings form the output format, so
// renaming a field in the record need not change them.
void Write(JsonWriter& w, const RBtn& b, std::string_view key = {}) {
    w.BeginObject(key);
    w.Int("vx", b.vx);
    w.Int("vy", b.vy);
    w.Int("right", b.right);
    w.Int("bottom", b.bottom);
    w.Str("textcaption", b.textcaption);
    w.Int("texttx", b.texttx);
    w.Int("textty", b.textty);
    w.Int("textbx", b.textbx);
    w.Int("textby", b.textby);
    w.Str("textfontname", b.textfontname);
    w.Int("textfontsize", b.textfontsize);
    w.Styles("textfontstyleup", b.textfontstyleup);
    w.Styles("textfontstylemv", b.textfontstylemv);
    w.Styles("textfontstyledn", b.textfontstyledn);
    w.Color("textfontcolorup", b.textfontcolorup);
    w.Color("textfontcolormv", b.textfontcolormv);
    w.Color("textfontcolordn", b.textfontcolordn);
    w.Str("fn1", b.fn1);
    w.Str("fn2", b.fn2);
    w.Str("fn3", b.fn3);
    w.Str("go", b.go);
    w.Str("hint", b.hint);
    w.Str("wav", b.wav);
    w.EndObject();
}

// This kind of switch has separate targets, captions and text boxes for up and down, so those keys
// come in pairs, such as "goup" and "godown".
void Write(JsonWriter& w, const RSwthOne& s, std::string_view key = {}) {
    w.BeginObject(key);
    w.Int("vx", s.vx);
    w.Int("vy", s.vy);
    w.Int("right", s.right);
    w.Int("bottom", s.bottom);
    w.Str("fn1", s.fn1);
    w.Str("fn2", s.fn2);
    w.Str("fn3", s.fn3);
    w.Str("fn4", s.fn4);
    w.Bool("store", s.store);
    w.Str("goup", s.goup);
    w.Str("godown", s.godown);
    w.Str("hint", s.hint);
    w.Str("wav", s.wav);
    w.Bool("pointerover", s.pointerOver);
    w.Bool("state", s.state);
    w.Str("textcaptionup", s.textcaptionup);
    w.Str("textcaptiondn", s.textcaptiondn);
    w.Int("texttxup", s.texttxup);
    w.Int("texttyup", s.texttyup);
    w.Int("textbxup", s.textbxup);
    w.Int("textbyup", s.textbyup);
    w.Int("texttxdn", s.texttxdn);
    w.Int("texttydn", s.texttydn);
    w.Int("textbxdn", s.textbxdn);
    w.Int("textbydn", s.textbydn);
    w.Str("textfontname", s.textfontname);
    w.Int("textfontsize", s.textfontsize);
    w.Styles("textfontstyleup", s.textfontstyleup);
    w.Styles("textfontstylemvup", s.textfontstylemvup);
    w.Styles("textfontstylemvdn", s.textfontstylemvdn);
    w.Styles("textfontstyledn", s.textfontstyledn);
    w.Color("textfontcolorup", s.textfontcolorup);
    w.Color("textfontcolormvup", s.textfontcolormvup);
    w.Color("textfontcolormvdn", s.textfontcolormvdn);
    w.Color("textfontcolordn", s.textfontcolordn);
    w.EndObject();
}

// Serves the switch groups of both screens and dialogs, so a key changed here changes in both
// places. Unlike the single switch it has a group number, one target and one text box, while the
// captions still differ for up and down.
void Write(JsonWriter& w, const RSwthGrp& s, std::string_view key = {}) {
    w.BeginObject(key);
    w.Int("vx", s.vx);
    w.Int("vy", s.vy);
    w.Int("right", s.right);
    w.Int("bottom", s.bottom);
    w.Str("fn1", s.fn1);
    w.Str("fn2", s.fn2);
    w.Str("fn3", s.fn3);
    w.Str("fn4", s.fn4);
    w.Bool("store", s.store);
    w.Int("group", s.group);
    w.Str("go", s.go);
    w.Str("hint", s.hint);
    w.Str("wav", s.wav);
    w.Bool("pointerover", s.pointerOver);
    w.Bool("state", s.state);
    w.Str("textcaptionup", s.textcaptionup);
    w.Str("textcaptiondn", s.textcaptiondn);
    w.Int("texttx", s.texttx);
    w.Int("textty", s.textty);
    w.Int("textbx", s.textbx);
    w.Int("textby", s.textby);
    w.Str("textfontname", s.textfontname);
    w.Int("textfontsize", s.textfontsize);
    w.Styles("textfontstyleup", s.textfontstyleup);
    w.Styles("textfontstylemvup", s.textfontstylemvup);
    w.Styles("textfontstylemvdn", s.textfontstylemvdn);
    w.Styles("textfontstyledn", s.textfontstyledn);
    w.Color("textfontcolorup", s.textfontcolorup);
    w.Color("textfontcolormvup", s.textfontcolormvup);
    w.Color("textfontcolormvdn", s.textfontcolormvdn);
    w.Color("textfontcolordn", s.textfontcolordn);
    w.EndObject();
}

// Adds four members to the object that is already open; it opens none itself, so the caller must
// be between BeginObject and EndObject.
void Rect(JsonWriter& w, std::int32_t vx, std::int32_t vy, std::int32_t vw, std::int32_t vh) {
    w.Int("vx", vx);
    w.Int("vy", vy);
    w.Int("vw", vw);
    w.Int("vh", vh);
}

void Write(JsonWriter& w, const RHTML& r, std::string_view key = {}) {
    w.BeginObject(key);
    Rect(w, r.vx, r.vy, r.vw, r.vh);
    w.Str("fn", r.fn);
    w.Int("number", r.number);
    // The stored index is 0-based, while the enclosing entry's "screen" counts from 1: a record
    // listed under screen 3 shows 2 here.
    w.Int("screenindex", r.screen);
    w.EndObject();
}

// The file list is written as a one-line array through Strings, and stays [] when there are no
// entries.
void Write(JsonWriter& w, const RFindTxt& r, std::string_view key = {}) {
    w.BeginObject(key);
    Rect(w, r.vx, r.vy, r.vw, r.vh);
    w.Str("frame", r.frame);
    w.Strings("nofiles", r.nofiles);
    w.Int("number", r.number);
    w.Int("screenindex", r.screen);
    w.Str("hint", r.hint);
    w.EndObject();
}

void Write(JsonWriter& w, const RPathInput& r, std::string_view key = {}) {
    w.BeginObject(key);
    Rect(w, r.vx, r.vy, r.vw, r.vh);
    w.Str("pathdef", r.pathdef);
    w.Int("screenindex", r.screen);
    w.Str("hint", r.hint);
    w.EndObject();
}

void Write(JsonWriter& w, const RClip& r, std::string_view key = {}) {
    w.BeginObject(key);
    Rect(w, r.vx, r.vy, r.vw, r.vh);
    w.Color("bgcolor", r.bgcolor);
    // Written as the stored integer; no lookup of the record it may refer to takes place here.
    w.Int("html", r.html);
    w.Int("screenindex", r.screen);
    w.EndObject();
}

void Write(JsonWriter& w, const RText& r, std::string_view key = {}) {
    w.BeginObject(key);
    w.Int("vx", r.vx);
    w.Int("vy", r.vy);
    w.Int("vw", r.vw);
    w.Int("reserved", r.reserved);
    w.Str("font", r.font);
    w.Int("size", r.size);
    // The style goes out as its stored text, not as the array of names that Styles produces for
    // dialogs and the about box.
    w.Str("style", r.style);
    w.Color("color", r.color);
    w.Str("value", r.value);
    w.Int("number", r.number);
    w.Int("screenindex", r.screen);
    w.Str("ident", r.ident);
    w.EndObject();
}

void Write(JsonWriter& w, const RImage& r, std::string_view key = {}) {
    w.BeginObject(key);
    Rect(w, r.vx, r.vy, r.vw, r.vh);
    w.Str("dir", r.dir);
    w.Int("screenindex", r.screen);
    w.EndObject();
}

// Popups are kept inside their screen and not in a flat list, so there is no "screenindex" member.
// Each string list is written whole with its own length.
void Write(JsonWriter& w, const RPopupData& p, std::string_view key = {}) {
    w.BeginObject(key);
    w.Int("xfon", p.xfon);
    w.Int("yfon", p.yfon);
    w.Str("fnfon", p.fnfon);
    w.Int("xbtn", p.xbtn);
    w.Int("ybtn", p.ybtn);
    w.Strings("fnbtnup", p.fnbtnup);
    w.Strings("fnbtnmove", p.fnbtnmove);
    w.Strings("fnbtndown", p.fnbtndown);
    w.Str("fontup", p.fontup);
    w.Str("fontmv", p.fontmv);
    w.Int("sizeup", p.sizeup);
    w.Int("sizemv", p.sizemv);
    w.Str("styleup", p.styleup);
    w.Str("stylemv", p.stylemv);
    w.Color("colorup", p.colorup);
    w.Color("colormv", p.colormv);
    w.Strings("caption", p.caption);
    w.Strings("go", p.go);
    w.Str("parent", p.parent);
    w.Int("type", p.type);
    w.Strings("vertex", p.vertex);
    w.EndObject();
}

void Write(JsonWriter& w, const RTree& r, std::string_view key = {}) {
    w.BeginObject(key);
    w.Int("vw", r.vw);
    w.Int("vh", r.vh);
    w.Color("colorselect", r.colorselect);
    w.Color("colorselecttext", r.colorselecttext);
    w.Str("fn", r.fn);
    w.Int("screenindex", r.screen);
    w.EndObject();
}

void Write(JsonWriter& w, const RSplitter& r, std::string_view key = {}) {
    w.BeginObject(key);
    w.Color("color", r.color);
    w.Int("screenindex", r.screen);
    w.EndObject();
}

// The overload of Write follows from the element type, so a new record type needs only its own
// Write. An empty list still appears as [], which keeps the key present.
template <class List>
void WriteList(JsonWriter& w, std::string_view key, const List& list) {
    w.BeginArray(key);
    for (const auto& r : list) Write(w, r);
    w.EndArray();
}

// The records of a flat list that belong to one screen.
template <class T>
void WriteScreenList(JsonWriter& w, std::string_view key, const std::vector<T>& list, std::int32_t screen) {
    // The whole list is scanned for each screen, and matches keep their order in it. A record
    // whose index equals that of no screen is therefore left out of the output.
    w.BeginArray(key);
    for (const T& r : list)
        if (r.screen == screen) Write(w, r);
    w.EndArray();
}

// Adds the members "header" and "screens" to the object the caller has open. This lets the same
// function fill the root for the main catalogue and a nested object for the thesaurus.
void WriteCatalogue(JsonWriter& w, const RCatalogue& c) {
    const RInterfaceHeader& h = c.header;
    w.BeginObject("header");
    w.Str("title", h.title);
    w.Str("codec", h.codec);
    w.Str("rolic", h.rolic);
    w.BeginObject("helpwin");
    w.Int("vw", h.helpwinVw);
    w.Int("vh", h.helpwinVh);
    w.Str("fn", h.helpwinFn);
    w.EndObject();
    w.Str("background", h.background);
    w.Strings("icon", h.icon);
    w.Strings("bgsounddef", h.bgsounddef);
    // An absent outline is written as null, which keeps it distinct from one that is present but
    // has no points, written as [].
    if (h.vertexmain)
        w.Points("vertexmain", *h.vertexmain);
    else
        w.Null("vertexmain");
    Write(w, h.minimize, "minimize");
    Write(w, h.close, "close");
    w.EndObject();

    w.BeginArray("screens");
    for (std::size_t k = 0; k < c.screens.size(); ++k) {
        const RScreen& s = c.screens[k];
        // The flat lists are matched by this 0-based index, while the number shown to authors is
        // one higher.
        const auto index = static_cast<std::int32_t>(k);
        w.BeginObject();
        w.Int("screen", index + 1);
        w.Str("background", s.background);
        WriteList(w, "button", s.buttons);
        WriteList(w, "switchone", s.switchOnes);
        WriteList(w, "switchgrp", s.switchGroups);
        // Buttons, switches and popups come from the screen itself; the other elements are picked
        // from catalogue-wide lists by index. Mixing up the two helpers would either not compile
        // or list another screen's records.
        WriteScreenList(w, "_html", c.htmls, index);
        WriteScreenList(w, "_findtxt", c.findTxts, index);
        WriteScreenList(w, "_path", c.pathInputs, index);
        WriteScreenList(w, "_clip", c.clips, index);
        WriteScreenList(w, "_text", c.texts, index);
        WriteScreenList(w, "_image", c.images, index);
        WriteList(w, "_popup", s.popups);
        WriteScreenList(w, "_tree", c.trees, index);
        WriteScreenList(w, "_splitter", c.splitters, index);
        w.EndObject();
    }
    w.EndArray();
}

// Adds one "about" member to the open object; the caller decides whether there is one to write.
void WriteAbout(JsonWriter& w, const RAboutDescription& a) {
    w.BeginObject("about");
    w.Str("picture", a.picture);
    if (a.vertex)
        w.Points("vertex", *a.vertex);
    else
        w.Null("vertex");
    w.BeginArray("text");
    for (const RAboutText& t : a.texts) {
        w.BeginObject();
        w.Int("vx", t.vx);
        w.Int("vy", t.vy);
        w.Str("font", t.font);
        w.Int("size", t.size);
        // The style words are turned into flags first, so the output has the same array form as
        // the styles of buttons.
        w.Styles("style", FontStylesFromText(t.style));
        w.Color("color", t.color);
        w.Str("value", t.value);
        w.Str("idenf", t.idenf);
        // "link" and "shown" are present only for texts that yield a link; for others the keys are
        // missing, not null.
        if (auto link = AboutLinkOf(t)) {
            w.Str("link", link->target);
            w.Str("shown", link->shown);
        }
        w.EndObject();
    }
    w.EndArray();
    w.BeginArray("button");
    for (const RAboutBtn& b : a.buttons) {
        w.BeginObject();
        w.Int("vx", b.vx);
        w.Int("vy", b.vy);
        w.Str("fn1", b.fn1);
        w.Str("fn2", b.fn2);
        w.Str("hint", b.hint);
        w.Str("wav", b.wav);
        w.EndObject();
    }
    w.EndArray();
    w.EndObject();
}

}  // namespace

// The main catalogue is required; each of the other parts may be null, and then its key is left
// out entirely. The root object has to stay open until the last part is written.
std::string CatalogueToJson(const RCatalogue& c, const RDialogCatalogue* dialogs, const RCatalogue* thesaurus,
                            const RAboutDescription* about) {
    JsonWriter w;
    w.BeginObject();
    WriteCatalogue(w, c);
    if (dialogs) {
        w.BeginArray("dialogs");
        // Dialogs that were never described are written too, with their default values, so entry k
        // always carries number k + 1 and the numbering has no gaps.
        for (std::size_t k = 0; k < dialogs->dialogs.size(); ++k) {
            const RDialog& d = dialogs->dialogs[k];
            w.BeginObject();
            w.Int("dialog", static_cast<long long>(k) + 1);
            w.Str("_picture", d.picture);
            w.BeginObject("_text");
            w.Int("vx", d.text.vx);
            w.Int("vy", d.text.vy);
            w.Int("vw", d.text.vw);
            w.Str("font", d.text.font);
            w.Int("size", d.text.size);
            // Dialog styles are stored as words and converted here, unlike the flags a button
            // record already holds.
            w.Styles("style", FontStylesFromText(d.text.style));
            w.Color("color", d.text.color);
            w.Str("value", d.text.value);
            w.EndObject();
            w.BeginArray("_button");
            for (const RDialogBtn& b : d.buttons) {
                w.BeginObject();
                w.Int("vx", b.vx);
                w.Int("vy", b.vy);
                w.Str("align", b.align);
                w.Str("fn1", b.fn1);
                w.Str("fn2", b.fn2);
                w.Str("fn3", b.fn3);
                w.Str("go", b.go);
                w.Str("hint", b.hint);
                w.Str("wav", b.wav);
                w.EndObject();
            }
            w.EndArray();
            WriteList(w, "switchgrp", d.switches);
            w.EndObject();
        }
        w.EndArray();
    }
    if (thesaurus) {
        // The nested object is needed because WriteCatalogue would otherwise write "header" and
        // "screens" a second time into the root.
        w.BeginObject("thesaurus");
        WriteCatalogue(w, *thesaurus);
        w.EndObject();
    }
    if (about) WriteAbout(w, *about);
    w.EndObject();
    return w.Take();
}

}  // namespace eb
