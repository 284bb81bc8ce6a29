/*
 * Builds two small books in memory as lists of relative paths and file bytes, without touching the
 * disk. The text starts as UTF-8 literals. Line-based files get their line ends from a shared
 * helper, and content meant to be Windows-1251 then goes through Win1251, while pure ASCII and
 * deliberate UTF-8 go in as they are. The files refer to one another by plain text (screen
 * settings to pages and pictures, tree entries to pages, pages to anchors), so renaming a file or
 * anchor means changing the texts that name it too. No state is kept between calls: a caller gets
 * a fresh list it owns.
 */
#include "export_book.h"

#include <QColor>

#include "picture_bytes.h"

namespace eb::testsupport {

namespace {

// Ends every line with CR LF, the last one included: {"a", "b"} becomes the six bytes
// "a\r\nb\r\n", and an empty list gives an empty string. It does no encoding, and the bytes it
// adds are ASCII, so the result can still be passed through Win1251.
std::string Crlf(std::initializer_list<std::string> lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\r\n";
    return s;
}

}  // namespace

// List paths start at the book root and use "/", while the book's own texts use "\" and leave out
// "run": "pages\start.htm" in a setting is "run/pages/start.htm" here. Some targets have no entry,
// namely pages/missing.htm, pages/nothere.htm, files/notes.rar and sounds/hello.wav. Adding one of
// them would turn a dangling reference into a working one.
FixtureFiles ExportBookFiles() {
    FixtureFiles f;
    // The outline runs through five points: the 64 x 48 rectangle has its corner at 0,0 replaced
    // by the edge from 0,8 to 8,0. The button's three pictures are one and the same file, so that
    // path is met three times in a row.
    f.push_back({"run/Struct.txt", Win1251(Crlf({
                                       "title=тестовая книга",
                                       "vertexmain=[8,0; 64,0; 64,48; 0,48; 0,8]",
                                       "_screen=skin\\s1.bmp",
                                       "button 1",
                                       "vx=20 vy=10",
                                       "fn1=skin\\b1.bmp",
                                       "fn2=skin\\b1.bmp",
                                       "fn3=skin\\b1.bmp",
                                       "go=screen2=pages\\start.htm",
                                       "hint=читать",
                                       "wav=no",
                                       "_screen=skin\\s2.bmp",
                                       "_html 2",
                                       "vx=10 vy=10 vw=500 vh=400",
                                       "fn=pages\\start.htm",
                                       "number=20",
                                       "_tree 2",
                                       "vw=200 vh=400",
                                       "colorselect=0,0,0",
                                       "colorselecttext=255,255,255",
                                       "fn=contents.txt",
                                   }))});
    // Leading tabs give the depth, here 0, 1 and 2. The page cp.htm is listed twice, once whole
    // and once at its anchor "part", so two tree entries lead to a single file.
    f.push_back({"run/contents.txt", Win1251(Crlf({
                                         "pages\\start.htm;Начало",
                                         "pages\\frames.htm;Рамки",
                                         "\tpages\\cp.htm;Кириллица",
                                         "\t\tpages\\cp.htm#part;Часть",
                                         "\tpages\\missing.htm;Пропавшая",
                                         "pages\\declared.htm;Объявленная",
                                     }))});
    // The size matches the 64 x 48 extent of the outline in Struct.txt; change both together.
    f.push_back({"run/skin/s1.bmp", SolidPicture("BMP", QColor(20, 40, 120), 64, 48)});
    f.push_back({"run/skin/b1.bmp", SolidPicture("BMP", QColor(255, 255, 0), 8, 6)});
    f.push_back({"run/skin/s2.bmp", SolidPicture("BMP", QColor(200, 200, 200), 8, 8)});
    // 12 x 10 is also what the img tag in start.htm states, so the picture is shown at its own
    // size.
    f.push_back({"run/img/pic.bmp", SolidPicture("BMP", QColor(255, 0, 0), 12, 10)});
    // Windows-1251 without a charset: the pane reads it as Windows-1251.
    f.push_back({"run/pages/start.htm",
                 Win1251("<html><head><title>Начало книги</title></head><body bgcolor=\"#ffffee\" text=navy>\n"
                         "<center><font face=\"Arial\" size=\"5\" color=\"red\">Заголовок</font></center>\n"
                         "<p align=right>Дальше: <a href=\"extra.htm\">ещё страница</a>, <a href=\"../files/notes.rar\">архив</a>,"
                         " <a href=\"../sounds/hello.wav\">звук</a>.</p>\n"
                         "<p><img src=\"../img/pic.bmp\" width=12 height=10 align=left hspace=4></p>\n"
                         "<p><table border=1 cellpadding=4><tr><td width=50% bgcolor=silver>ячейка</td></tr></table></p>\n"
                         "</body></html>")});
    // The frame names matter: the menu's first link has the target "b" and so replaces the
    // right-hand page. The text is pure ASCII, whose bytes are the same in Windows-1251 and UTF-8,
    // so it needs no conversion.
    f.push_back({"run/pages/frames.htm",
                 "<html><frameset cols=\"30%,*\"><frame src=\"menu.htm\" name=\"m\"><frame src=\"body.htm\" name=\"b\">"
                 "</frameset></html>"});
    // The second link has no target, so by the HTML rules it opens the frame set inside the menu's
    // own frame. The pages therefore form a cycle, and code that follows links and frames has to
    // remember where it has been.
    f.push_back({"run/pages/menu.htm",
                 Win1251("<html><body><a href=\"body.htm\" target=\"b\">Текст</a> <a href=\"frames.htm\">рамки</a></body></html>")});
    // Not passed through Win1251: the literal's UTF-8 bytes must agree with the charset the page
    // declares.
    f.push_back({"run/pages/body.htm",
                 "<html><head><meta charset=\"utf-8\"></head><body><p>Текст в UTF-8: ёжик</p></body></html>"});
    // The anchor "part" occurs twice, before and after the heading. Ids must be unique in XHTML,
    // so both cannot simply become ids, yet "#part" here and in contents.txt still has to land
    // somewhere.
    f.push_back({"run/pages/cp.htm",
                 Win1251("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\">"
                         "<title>Кириллица</title></head><body><p>Съешь же ещё этих мягких французских булок.</p>"
                         "<a name=\"part\"></a><h2>Часть</h2><a name=\"part\"></a><p><a href=\"#part\">сюда</a></p></body></html>")});
    // Unlike start.htm, it names its charset. If the text is rewritten as UTF-8, this declaration
    // has to change with it.
    f.push_back({"run/pages/declared.htm",
                 Win1251("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\"></head>"
                         "<body><p><a href=\"start.htm\">в начало</a></p></body></html>")});
    // The thesaurus window's start page.
    f.push_back({"run/Tesaurus.txt", Crlf({"_html 1", "vx=1 vy=1 vw=90 vh=90", "fn=pages\\terms.htm", "number=1"})});
    // Reached through the fn line of Tesaurus.txt; no contents entry or link names it.
    f.push_back({"run/pages/terms.htm", Win1251("<html><body><p>Термины</p></body></html>")});
    // Reached only by a link; links on to a page that is not there.
    f.push_back({"run/pages/extra.htm",
                 Win1251("<html><body><p>Ещё одна страница. <a href=\"nothere.htm\">Пропавшая</a></p></body></html>")});
    return f;
}

// Several things a.htm names are absent from the list, among them missing.css, missing.gif and
// clip.avi. The sheet old.css imports itself, so following imports without a record of visited
// sheets would not end. The GIF is given an explicit length of 43 because its bytes contain zeros,
// at which a string built from the bare literal would stop.
FixtureFiles OldMarkupBookFiles() {
    FixtureFiles f;
    f.push_back({"run/Struct.txt", Crlf({"title=old markup", "_screen1 skin\\s1.bmp", "_html 2", "vx=1 vy=1 vw=100 vh=100",
                                         "fn=pages\\a.htm", "number=20", "_tree 2", "vw=1 vh=1", "colorselect=0,0,0",
                                         "colorselecttext=0,0,0", "fn=tree.txt"})});
    // The second entry jumps from depth 0 straight to 3, so levels 1 and 2 have no entry of their
    // own. Its anchor holds a space and Cyrillic letters.
    f.push_back({"run/tree.txt", Win1251(Crlf({"pages\\a.htm;A", "\t\t\tpages\\b.htm#Глава 1;B", "pages\\pic.gif;Картинка"}))});
    // The raw string needs its "html" delimiter: the page contains a closing parenthesis followed
    // by a quote, as in onLoad="init()", which would end a plain raw string early. Whatever is
    // written between the delimiters becomes page content, C++ comments included, and a character
    // outside Windows-1251 makes Win1251 throw.
    f.push_back({"run/pages/a.htm", Win1251(R"html(<HTML LANG="en"><HEAD><TITLE>Torture</TITLE><LINK REL="stylesheet" HREF="old.css">
<SCRIPT>var x = "<b>";</SCRIPT>
<STYLE>BODY { background: url(bg.gif) } @import "missing.css";</STYLE>
<META NAME="keywords" CONTENT="x">
<STYLE>.a{color:red}} p { color: blue </STYLE>
</HEAD>
<BODY BGCOLOR=#FFFFFF TEXT=000000 LINK=0000FF VLINK=800080 ALINK=FF0000 LEFTMARGIN=0 TOPMARGIN=0 onLoad="init()">
<BASEFONT SIZE=3>
<TABLE WIDTH=100% BORDER=0 CELLSPACING=0 CELLPADDING=0 HEIGHT=100>
<FORM NAME=f ACTION="cgi-bin/x.exe">
<TR><TD ALIGN=CENTER VALIGN=TOP BACKGROUND="bg.gif" WIDTH="20%"><FONT FACE="Arial Cyr" SIZE=-1><B>Меню</B></FONT></TD>
<TD><P><FONT SIZE=4><UL><LI>one<LI>two</UL></FONT>
<H1 ALIGN=center><DIV>head in div</DIV></H1>
<SPAN><A HREF="b.htm"><TABLE><TR><TD>table in a in span</TD></TR></TABLE></A></SPAN>
<A HREF="b.htm#Глава 1">глава</A> <A HREF="b.htm#nope">nope</A> <A HREF="#">top</A>
<A HREF="javascript:void(0)" onClick="x()">js</A>
<A HREF="b.htm" TARGET="_top"><IMG SRC="missing.gif" ALT="нет картинки" BORDER=0 NAME="img1" ID="1"></A>
<IMG SRC="pic.gif" USEMAP="#map1" ISMAP>
<MAP NAME="map1"><AREA SHAPE=RECT COORDS="0,0,10,10" HREF="b.htm"><AREA SHAPE=rect COORDS="1,1,2,2" HREF="x.zip"></MAP>
<EMBED SRC="s.mid" AUTOSTART=true HIDDEN=true><BGSOUND SRC="s.wav" LOOP=-1>
<OBJECT DATA="clip.avi" TYPE="video/avi">clip fallback</OBJECT>
<IFRAME SRC="b.htm" WIDTH=100 HEIGHT=100></IFRAME>
<MARQUEE>бегущая строка</MARQUEE><BLINK>!</BLINK><NOBR>no break</NOBR>
<DL><DT>term<DD>def<P>para in dd</DL>
<DIR><LI>dir item</DIR><MENU><LI>menu item</MENU>
<PRE WIDTH=80>pre   text</PRE><XMP><b>xmp</b></XMP>
<TT>tt</TT> <BIG>big</BIG> <STRIKE>strike</STRIKE> <U>u</U> <S>s</S> <ACRONYM TITLE="x">acr</ACRONYM>
<HR WIDTH=50% SIZE=3 ALIGN=left NOSHADE COLOR=red>
<BR CLEAR=ALL>
<INPUT TYPE=TEXT NAME=q SIZE=20 VALUE="поиск"><INPUT TYPE=SUBMIT VALUE="Go"><INPUT TYPE=IMAGE SRC="pic.gif">
<SELECT NAME=s><OPTION VALUE=1 SELECTED>one<OPTION>two</SELECT><TEXTAREA ROWS=2 COLS=10>text <b></TEXTAREA>
<P STYLE="color:red;; {'x">sloppy style</P>
<P ALIGN=JUSTIFY>Text &copy; &nbsp; &#150; &#x2014; &bogus; < & > "q" 'a'</P>
<CENTER><TABLE BORDER=2 ALIGN=CENTER><CAPTION ALIGN=TOP>cap</CAPTION><TR><TH SCOPE=col NOWRAP>h</TH><TD ROWSPAN=0 COLSPAN=x>d</TD></TR></TABLE></CENTER>
<OL TYPE=I START=3><LI VALUE=5>roman</OL><UL TYPE=square><LI TYPE=circle>sq</UL>
<ADDRESS><P>addr para</P></ADDRESS>
<BLOCKQUOTE>quote <P>inner</BLOCKQUOTE>
<A NAME="dup"></A><A NAME="dup">second</A><DIV ID="dup">third</DIV><A NAME="with space">ws</A><A NAME="123">num</A>
<SPAN STYLE="font-family: 'Comic Sans MS'; color: red">styled</SPAN>
<font color="#12345">bad colour</font><font size="8">huge</font><font face="">empty face</font>
<P><A HREF="b.htm"><P>block in a</P></A>
<LABEL FOR="q">label</LABEL>
<APPLET CODE="x.class" WIDTH=10 HEIGHT=10><PARAM NAME=a VALUE=b>applet fallback</APPLET>
<NOSCRIPT>no script</NOSCRIPT><NOFRAMES>no frames</NOFRAMES>
<A HREF="mailto:a@b.c?subject=hello world">mail</A> <A HREF="http://x.example/a b?c=d&e=f">web</A> <A HREF="ftp://x">ftp</A> <A HREF="news:x">news</A> <A HREF="about:blank">about</A>
<A HREF="copylist:s">copylist</A> <A HREF="file:b.htm">file</A> <A HREF="B.HTM">upper</A> <A HREF="c.txt">text file</A> <A HREF="d.doc">doc</A>
</TD></TR></FORM></TABLE>
<P>unclosed <B>bold <I>both</B> italic</I>
<TABLE><TR><TD><TABLE><TR><TD>nested</TD></TR></TABLE></TD></TR></TABLE>
<UL><UL><LI>nested list</UL></UL>
<H2><P>p in h2</P></H2>
<TABLE><TR><TD>t<TR><TD>u</TABLE>
<LI>orphan li
<DD>orphan dd
<IMG SRC="pic.gif" WIDTH="abc" HEIGHT=10.5 ALIGN=ABSMIDDLE HSPACE=5><IMG SRC="empty.jpg" ALT="пусто">
</BODY></HTML>
)html")});
    // The anchor must stay the same text as "#Глава 1" in tree.txt and a.htm; all three pass
    // through Win1251, so their bytes agree. "b.htm#nope" in a.htm has no match here. The link
    // "B.HTM" differs from this file's name in case alone.
    f.push_back({"run/pages/b.htm", Win1251("<html lang=en><body><a name=\"Глава 1\"></a><h1>B</h1></body></html>")});
    f.push_back({"run/pages/c.txt", "plain text <file>\r\n"});
    // Qt writes no GIF: a 2 x 2 one by hand.
    f.push_back({"run/pages/pic.gif", std::string("GIF89a\x02\x00\x02\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!\xf9\x04\x00"
                                                  "\x00\x00\x00\x00,\x00\x00\x00\x00\x02\x00\x02\x00\x00\x02\x02\x8c\x0a\x00;",
                                                  43)});
    // a.htm uses it both from a style and as a cell background. A media type taken from the
    // extension would be wrong; the bytes tell the format.
    f.push_back({"run/pages/bg.gif", SolidPicture("PNG", QColor(0, 0, 128), 2, 2)});  // a PNG named .gif
    // The file exists but has zero bytes, which is a different case from missing.gif, for which
    // there is no file.
    f.push_back({"run/pages/empty.jpg", ""});                                       // no picture at all
    // A Windows-1251 sheet that names its charset, imports itself and ends in a mess.
    f.push_back({"run/pages/old.css",
                 Win1251("@charset \"windows-1251\";\n@import url(old.css);\n/* заголовки */ h1 { font-family: \"Заголовок\"; "
                         "background: url('pic.gif') }\n}} p { color: red; font-size: {12pt}; x }\nb { color: \"\n")});
    return f;
}

}  // namespace eb::testsupport
