// Parses a generated 10,000-line Struct.txt with both passes and prints the time in ms.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "describe/catalogue.h"

namespace {

// Writes the 9 heading lines, then blocks of six kinds in turn: 11, 13, 4, 10, 1 and 2 lines, so
// 41 lines a cycle. The size is tested only before a block, so a block can run past the target and
// is cut back at the end.
std::vector<std::string> GenerateStruct(std::size_t target) {
    std::vector<std::string> l = {"title=bench book", "codec=indeo5", "rolic=no", "helpwin", "vw=640 vh=480",
                                  "fn=help\\h.htm", "vertexmain=[0,0;800,0;800,600;0,600]",
                                  "minimize vx=1 vy=1 fn1=a fn2=b fn3=c hint=d wav=e",
                                  "close vx=2 vy=2 fn1=a fn2=b fn3=c hint=d wav=e"};
    for (int n = 0; l.size() < target; ++n) {
        // The record number stays within 1 to 20 and comes round again: n = 0 and n = 60 both
        // write "button 1". The plain n in i keeps file names and values distinct.
        const std::string s = std::to_string(n % 20 + 1);
        const std::string i = std::to_string(n);
        switch (n % 6) {
            case 0:
                // The number goes only on the entry that starts with 'b', the head line of the
                // block; a new entry starting with 'b' would get one too.
                for (const char* x : {"button ", "vx=10 vy=20", "textcaption=caption", "fn1=btn\\u.bmp",
                                      "textfontstyleup=bold", "fn2=btn\\m.bmp", "fn3=btn\\d.bmp",
                                      "textfontcolormv=255,0,0", "go=html20=pages\\p.htm", "hint=hint", "wav=no"})
                    l.push_back(std::string(x) + (x[0] == 'b' ? s : ""));
                break;
            case 1:
                // Two letters are tested here because "state=on" and "store=on" also start with
                // 's' and must stay as they are.
                for (const char* x : {"switchone ", "vx=1 vy=2", "fn1=a.bmp", "fn2=b.bmp", "fn3=c.bmp", "fn4=d.bmp",
                                      "state=on", "store=on", "textcaptionup=off", "goup=bgsound=off",
                                      "godown=bgsound=on", "hint=x", "wav=no"})
                    l.push_back(std::string(x) + (x[0] == 's' && x[1] == 'w' ? s : ""));
                break;
            case 2:
                l.push_back("_html " + s);
                l.push_back("vx=1 vy=2 vw=300 vh=400");
                l.push_back("fn=pages\\p" + i + ".htm");
                l.push_back("number=20");
                break;
            case 3:
                l.push_back("_popup " + s);
                l.push_back("xfon=1 yfon=2 fnfon=p.bmp xbtn=3 ybtn=4");
                l.push_back("fnbtnup=[a.bmp;b.bmp;c.bmp]");
                l.push_back("fnbtnmove=[a.bmp;b.bmp;c.bmp]");
                l.push_back("fnbtndown=[a.bmp;b.bmp;c.bmp]");
                l.push_back("fontup=arial sizeup=9 styleup=bold colorup=0,0,0");
                l.push_back("fontmv=arial sizemv=9 stylemv=bold colormv=1,2,3");
                l.push_back("caption=[one;two;three]");
                l.push_back("go=[html20=a.htm;html20=b.htm;popup=2]");
                l.push_back("parent=main type=contexthtml vertex=[0,0;10,0;10,10]");
                break;
            case 4:
                l.push_back("_text " + s + " vx=1 vy=2 vw=3 font=arial size=9 style=bold color=0,0,0 value=v" + i +
                            " ident=statusline number=1");
                break;
            case 5:
                l.push_back("_screen" + s + " fon" + s + ".bmp");
                l.push_back("; a comment line " + i);
                break;
        }
    }
    // For 10,000 lines nothing is cut: 9 + 243 * 41 + 11 + 13 + 4 = 10,000. Another target can end
    // in the middle of a record.
    l.resize(target);
    return l;
}

}  // namespace

int main() {
    const std::vector<std::string> lines = GenerateStruct(10000);
    const eb::RFolders folders = eb::FoldersFromProgramFolder("d:\\run\\");
    const int rounds = 20;
    std::size_t records = 0;
    double best = 1e300;
    for (int r = 0; r < rounds; ++r) {
        auto t0 = std::chrono::steady_clock::now();
        // The catalogue lives until the end of the round, after t1 is taken, so freeing it is not
        // in the time.
        eb::RCatalogue c = eb::ParseStruct(lines, folders);
        auto t1 = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::milli>(t1 - t0).count());
        // Assigned, not added up over the rounds: each round parses the same lines, and the count
        // printed is that of one parse.
        records = c.htmls.size() + c.texts.size();
        for (const auto& s : c.screens) records += s.buttons.size() + s.switchOnes.size() + s.popups.size();
    }
    std::printf("describe: %zu lines, %zu records, best of %d: %.2f ms\n", lines.size(), records, rounds, best);
    return 0;
}
