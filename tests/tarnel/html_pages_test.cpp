// tarnel --html run as a process on small modules: what the pages show,
// and that every link on every page leads to a page of the run and to an
// anchor on it.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/support/tempdir.h"
#include "tests/tarnel/tarnel_run.h"

namespace {

namespace fs = std::filesystem;
using tarneltest::Tarnel;
using tarneltest::TarnelRun;
using testsupport::Exists;
using testsupport::ReadFile;
using testsupport::TempDir;

struct Source {
  std::string file;
  std::string text;
};

// The values of every attribute name="..." in html, their references and
// percent escapes (for href) undone.
std::vector<std::string> Attributes(const std::string& html, const std::string& name) {
  std::vector<std::string> values;
  const std::string start = " " + name + "=\"";
  for (std::size_t at = html.find(start); at != std::string::npos;
       at = html.find(start, at + 1)) {
    std::size_t from = at + start.size();
    std::string v = html.substr(from, html.find('"', from) - from);
    std::string plain;
    for (std::size_t i = 0; i < v.size(); ++i) {
      if (v.compare(i, 6, "&quot;") == 0) {
        plain += '"';
        i += 5;
      } else if (v.compare(i, 5, "&amp;") == 0) {
        plain += '&';
        i += 4;
      } else if (v[i] == '%' && i + 2 < v.size()) {
        plain += static_cast<char>(std::stoi(v.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else {
        plain += v[i];
      }
    }
    values.push_back(plain);
  }
  return values;
}

// The pages of a run: file name to text.
std::map<std::string, std::string> Pages(const std::string& dir) {
  std::map<std::string, std::string> pages;
  for (const auto& e : fs::directory_iterator(dir))
    pages[e.path().filename()] = ReadFile(e.path());
  return pages;
}

// Every href names a page of the run and, after a #, an id on that page;
// no id stands twice on a page.
void ExpectLinksResolve(const std::map<std::string, std::string>& pages) {
  std::map<std::string, std::set<std::string>> ids;
  for (const auto& [file, html] : pages) {
    for (const std::string& id : Attributes(html, "id")) {
      EXPECT_TRUE(ids[file].insert(id).second) << file << ": id twice: " << id;
    }
  }
  for (const auto& [file, html] : pages) {
    for (const std::string& href : Attributes(html, "href")) {
      std::size_t hash = href.find('#');
      std::string target = hash == 0 ? file : href.substr(0, hash);
      ASSERT_TRUE(pages.contains(target)) << file << ": link to no page: " << href;
      if (hash != std::string::npos) {
        EXPECT_TRUE(ids[target].contains(href.substr(hash + 1)))
            << file << ": link to no anchor: " << href;
      }
    }
  }
}

// Runs tarnel --html pages over the sources, written into dir.
TarnelRun WritePages(const TempDir& dir, const std::vector<Source>& sources) {
  std::vector<std::string> args = {"--html", "pages"};
  for (const Source& s : sources) {
    dir.Write(s.file, s.text);
    args.push_back(s.file);
  }
  return Tarnel(args, dir.path());
}

const Source kA = {"A.Mod",
                   "MODULE A;\n"
                   "TYPE T* = RECORD f*: INTEGER END; Hidden = INTEGER;\n"
                   "VAR v*: T;\n"
                   "END A.\n"};

// What a page shows for each kind of name: declared names with their
// anchors; a qualified name linked to its declaration only when its
// module is in the run and exports it; a type of the page linked to it.
TEST(TarnelHtml, NamesLinkOnlyToDeclarationsOfTheRun) {
  struct Case {
    std::vector<Source> sources;
    std::string page;
    std::vector<std::string> shown;
  } const kCases[] = {
      {{kA,
        {"B.Mod",
         "MODULE B;\nIMPORT X := A, C, Lists:Nodes;\n"
         "VAR a*: X.T; h*: X.Hidden; c*: C.T; n*: Nodes.Node;\nEND B.\n"}},
       "B.html",
       {"IMPORT X := <a href=\"A.html\">A</a>, C, Lists:Nodes;",  // not in the run
        "<dfn id=\"a\">a</dfn>: <a href=\"A.html#T\">X.T</a>;",
        "<dfn id=\"h\">h</dfn>: X.Hidden;",  // not exported
        "<dfn id=\"c\">c</dfn>: C.T;", "<dfn id=\"n\">n</dfn>: Nodes.Node;"}},
      {{kA,
        {"N.Mod",
         "MODULE Lists:Nodes;\nTYPE Node* = POINTER TO RECORD END;\nEND Lists:Nodes.\n"},
        {"B.Mod",
         "MODULE B;\nIMPORT A, L := Lists:Nodes;\nVAR a*: A.T; n*: L.Node;\nEND B.\n"}},
       "B.html",
       {"IMPORT <a href=\"A.html\">A</a>, L := <a "
        "href=\"Lists.Nodes.html\">Lists:Nodes</a>;",
        "<a href=\"A.html#T\">A.T</a>", "<a href=\"Lists.Nodes.html#Node\">L.Node</a>"}},
      {{{"N.Mod", "MODULE Lists:Nodes;\nTYPE Node* = INTEGER;\nEND Lists:Nodes.\n"},
        {"B.Mod", "MODULE B;\nIMPORT Lists:Nodes;\nVAR n*: Nodes.Node;\nEND B.\n"}},
       "B.html",
       // Imported without a new name, OOC's module is known by its last part.
       {"IMPORT <a href=\"Lists.Nodes.html\">Lists:Nodes</a>;",
        "<a href=\"Lists.Nodes.html#Node\">Nodes.Node</a>"}},
      {{{"L.Mod",
         "MODULE L;\n"
         "TYPE Node* = POINTER TO NodeDesc;\n"
         "  NodeDesc* = RECORD next*, prev*: Node; Node: INTEGER END;\n"
         "PROCEDURE (n: Node) Link*(Node: INTEGER; m: Node);\nEND Link;\n"
         "END L.\n"}},
       "L.html",
       {"<dfn id=\"Node\">Node</dfn> = POINTER TO <a href=\"#NodeDesc\">NodeDesc</a>;",
        "<dfn id=\"NodeDesc.next\">next</dfn>, <dfn id=\"NodeDesc.prev\">prev</dfn>: "
        "<a href=\"#Node\">Node</a>;",
        // A parameter named like a type is no link.
        "PROCEDURE (n: <a href=\"#Node\">Node</a>) <dfn id=\"NodeDesc.Link\">Link</dfn>"
        "(Node: INTEGER; m: <a href=\"#Node\">Node</a>);"}},
      {{{"W.Mod",
         "MODULE W;\n"
         "TYPE V* = RECORD x*: REAL END;\n"
         "OPERATOR \"+\"*(a, b: V): V;\nEND \"+\";\n"
         "OPERATOR \"+\"*(a: V; b: REAL): V;\nEND \"+\";\n"
         "OPERATOR \"+\"*(a: V; b: INTEGER): V;\nEND \"+\";\n"
         "#IF A THEN CONST Size* = 8; #ELSE CONST Size* = 4; #END\n"
         "END W.\n"}},
       "W.html",
       // A name declared again gets an anchor of its own each time.
       {"<dfn id=\"Size\">Size</dfn> = 8;", "<dfn id=\"Size-2\">Size</dfn> = 4;",
        "<dfn id=\"&quot;+&quot;\">&quot;+&quot;</dfn>(a, b: <a href=\"#V\">V</a>)",
        "<dfn id=\"&quot;+&quot;-2\">&quot;+&quot;</dfn>(a: <a href=\"#V\">V</a>; b: R",
        "<dfn id=\"&quot;+&quot;-3\">&quot;+&quot;</dfn>(a: <a href=\"#V\">V</a>; b: I"}},
  };
  for (const Case& c : kCases) {
    TempDir dir;
    TarnelRun r = WritePages(dir, c.sources);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::map<std::string, std::string> pages = Pages(dir / "pages");
    ExpectLinksResolve(pages);
    for (const std::string& s : c.shown) {
      EXPECT_NE(pages[c.page].find(s), std::string::npos) << c.page << " lacks " << s;
    }
  }
}

// Every text of the source is escaped, and a source that is not UTF-8
// still gives UTF-8: its bytes read as Latin-1 or as the Oberon letters.
TEST(TarnelHtml, TextIsEscapedAndMadeUtf8) {
  TempDir dir;
  TarnelRun r = WritePages(
      dir, {{"E.Mod",
             "MODULE E;\n(** <script>alert(\"&\")</script> Caf\xE9, \x83, \xC3\xBC. *)\n"
             "CONST S* = \"<b>&amp;</b>\"; C* = '\"'; F* = 1 < 2;\n"
             "END E.\n"}});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const std::string page = ReadFile(dir / "pages/E.html");
  for (const char* s :
       {"(** &lt;script&gt;alert(&quot;&amp;&quot;)&lt;/script&gt; Café, ä, ü. *)",
        "= &quot;&lt;b&gt;&amp;amp;&lt;/b&gt;&quot;;", "= '&quot;';", "= 1 &lt; 2;"}) {
    EXPECT_NE(page.find(s), std::string::npos) << s;
  }
  EXPECT_EQ(page.find("<script"), std::string::npos);
  const std::string index = ReadFile(dir / "pages/index.html");
  EXPECT_NE(
      index.find("&lt;script&gt;alert(&quot;&amp;&quot;)&lt;/script&gt; Café, ä, ü."),
      std::string::npos);
}

// A module with a syntax report: what was read before the error, then the
// report, marked; the index marks it too.
TEST(TarnelHtml, AModuleWithAReportShowsWhatWasReadAndTheReport) {
  TempDir dir;
  TarnelRun r = WritePages(
      dir, {{"R.Mod",
             "MODULE R;\nCONST A* = 1;\nTYPE T* = RECORD a*: INTEGER\n b: INTEGER END;\n"
             "VAR v*: INTEGER;\nEND R.\n"}});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err,
            "tarnel: R.Mod:4: invalid syntax at identifier: b (type:rec not ended); the "
            "interface file holds the report\n");
  std::map<std::string, std::string> pages = Pages(dir / "pages");
  ExpectLinksResolve(pages);
  const std::string& page = pages["R.html"];
  std::size_t read = page.find("<dfn id=\"T.a\">a</dfn>: INTEGER;");
  std::size_t report = page.find(
      "<section class=\"report\" aria-label=\"Syntax report\">\n<h2>Syntax report</h2>");
  std::size_t line = page.find("&gt;&gt; Line:   4\n");
  std::size_t end = page.find("END R.</div>");
  EXPECT_NE(page.find("<dfn id=\"A\">A</dfn> = 1;"), std::string::npos);
  EXPECT_NE(read, std::string::npos);
  EXPECT_LT(read, report);
  EXPECT_LT(report, line);
  EXPECT_LT(line, end);
  EXPECT_NE(end, std::string::npos);
  EXPECT_EQ(page.find("id=\"v\""), std::string::npos);  // after the error
  EXPECT_NE(pages["index.html"].find("<span class=\"bad\">Syntax report.</span>"),
            std::string::npos);
}

// The index lists the modules A to Z with the first sentence of their doc
// comments, and every exported name with its kind and module, A to Z.
TEST(TarnelHtml, TheIndexListsModulesAndNamesAToZ) {
  TempDir dir;
  TarnelRun r = WritePages(
      dir,
      {{"G.Mod",
        // A banner's rows of stars are no part of its first sentence.
        "MODULE Gamma;\n(*********\n  Third. Not shown.\n *********)\nVAR b*: INTEGER;\n"
        "END Gamma.\n"},
       {"B.Mod",
        "MODULE beta;\n(** The second\n    one, in two lines! **)\n"
        "TYPE R* = RECORD x*: INTEGER END;\nPROCEDURE (VAR r: R) M*;\nEND M;\n"
        "END beta.\n"},
       {"A.Mod", "MODULE Alpha;\nCONST a* = 1;\nPROCEDURE P*;\nEND P;\nEND Alpha.\n"}});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const std::string index = ReadFile(dir / "pages/index.html");
  const std::vector<std::string> kInOrder = {
      "<a href=\"Alpha.html\">Alpha</a></dt><dd></dd>",
      "<a href=\"beta.html\">beta</a></dt><dd>The second one, in two lines!</dd>",
      "<a href=\"Gamma.html\">Gamma</a></dt><dd>Third.</dd>",
      "<tr><td><a href=\"Alpha.html#a\">a</a><td>constant<td>Alpha\n",
      "<tr><td><a href=\"Gamma.html#b\">b</a><td>variable<td>Gamma\n",
      "<tr><td><a href=\"Alpha.html#P\">P</a><td>procedure<td>Alpha\n",
      "<tr><td><a href=\"beta.html#R\">R</a><td>type<td>beta\n",
      "<tr><td><a href=\"beta.html#R.M\">R.M</a><td>method<td>beta\n",
      "<tr><td><a href=\"beta.html#R.x\">R.x</a><td>field<td>beta\n",
  };
  std::size_t at = 0;
  for (const std::string& s : kInOrder) {
    std::size_t found = index.find(s, at);
    EXPECT_NE(found, std::string::npos) << s;
    if (found != std::string::npos) at = found;
  }
  ExpectLinksResolve(Pages(dir / "pages"));
}

// Page names: OOC's colons become points; a module whose name is taken,
// by another module of the run or by the index, gets -2, -3, ...; links
// go to the first module of a name. One stylesheet serves every page.
TEST(TarnelHtml, EveryModuleGetsAPageOfItsOwn) {
  const std::string kTwice = "MODULE A;\nCONST X* = 1;\nEND A.\n";
  TempDir dir;
  TarnelRun r = WritePages(
      dir,
      {{"A.Mod", kTwice},
       {"A2.Mod", kTwice},
       {"I.Mod", "MODULE index;\nEND index.\n"},
       {"S.Mod",
        "MODULE OOC:SSA:WriteC;\nIMPORT A;\nCONST Y* = A.X;\nEND OOC:SSA:WriteC.\n"}});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::map<std::string, std::string> pages = Pages(dir / "pages");
  std::vector<std::string> files;
  files.reserve(pages.size());
  for (const auto& [file, html] : pages) files.push_back(file);
  EXPECT_EQ(files,
            (std::vector<std::string>{"A-2.html", "A.html", "OOC.SSA.WriteC.html",
                                      "index-2.html", "index.html", "tarnel.css"}));
  EXPECT_NE(pages["OOC.SSA.WriteC.html"].find("<title>OOC:SSA:WriteC</title>"),
            std::string::npos);
  EXPECT_NE(pages["OOC.SSA.WriteC.html"].find("IMPORT <a href=\"A.html\">A</a>;"),
            std::string::npos);
  EXPECT_NE(pages["index.html"].find("<a href=\"index-2.html\">index</a>"),
            std::string::npos);
  ExpectLinksResolve(pages);
}

TEST(TarnelHtml, APageThatCannotBeWrittenIsToldAndTheOthersAreWritten) {
  TempDir dir;
  fs::create_directories(dir / "pages/A.html");
  TarnelRun r = WritePages(dir, {kA, {"C.Mod", "MODULE C;\nEND C.\n"}});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "tarnel: cannot write pages/A.html: Is a directory\n");
  EXPECT_TRUE(Exists(dir / "pages/C.html"));
  EXPECT_TRUE(Exists(dir / "pages/index.html"));
}

}  // namespace
