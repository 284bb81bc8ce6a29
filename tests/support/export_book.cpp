#include "export_book.h"

#include <QColor>

#include "picture_bytes.h"

namespace eb::testsupport {

namespace {

std::string Crlf(std::initializer_list<std::string> lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\r\n";
    return s;
}

}  // namespace

FixtureFiles ExportBookFiles() {
    FixtureFiles f;
    f.push_back({"run/Struct.txt", Win1251(Crlf({
                                       "title=тестовая книга",
                                       "_screen=skin\\s1.bmp",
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
    f.push_back({"run/contents.txt", Win1251(Crlf({
                                         "pages\\start.htm;Начало",
                                         "pages\\frames.htm;Рамки",
                                         "\tpages\\cp.htm;Кириллица",
                                         "\t\tpages\\cp.htm#part;Часть",
                                         "\tpages\\missing.htm;Пропавшая",
                                         "pages\\declared.htm;Объявленная",
                                     }))});
    f.push_back({"run/skin/s1.bmp", SolidPicture("BMP", QColor(20, 40, 120), 64, 48)});
    f.push_back({"run/skin/s2.bmp", SolidPicture("BMP", QColor(200, 200, 200), 8, 8)});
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
    f.push_back({"run/pages/frames.htm",
                 "<html><frameset cols=\"30%,*\"><frame src=\"menu.htm\" name=\"m\"><frame src=\"body.htm\" name=\"b\">"
                 "</frameset></html>"});
    f.push_back({"run/pages/menu.htm",
                 Win1251("<html><body><a href=\"body.htm\" target=\"b\">Текст</a> <a href=\"frames.htm\">рамки</a></body></html>")});
    f.push_back({"run/pages/body.htm",
                 "<html><head><meta charset=\"utf-8\"></head><body><p>Текст в UTF-8: ёжик</p></body></html>"});
    f.push_back({"run/pages/cp.htm",
                 Win1251("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\">"
                         "<title>Кириллица</title></head><body><p>Съешь же ещё этих мягких французских булок.</p>"
                         "<a name=\"part\"></a><h2>Часть</h2><a name=\"part\"></a><p><a href=\"#part\">сюда</a></p></body></html>")});
    f.push_back({"run/pages/declared.htm",
                 Win1251("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\"></head>"
                         "<body><p><a href=\"start.htm\">в начало</a></p></body></html>")});
    // Reached only by a link; links on to a page that is not there.
    f.push_back({"run/pages/extra.htm",
                 Win1251("<html><body><p>Ещё одна страница. <a href=\"nothere.htm\">Пропавшая</a></p></body></html>")});
    return f;
}

}  // namespace eb::testsupport
