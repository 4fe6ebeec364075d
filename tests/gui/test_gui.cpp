// The desktop program under a real (virtual) display: events a user would cause, and what they change.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/display.h>
#include <wx/dnd.h>
#include <wx/filename.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>

#include <wx/textctrl.h>

#include "GUIFrame.h"
#include "NewPanel.h"
#include "RunProgress.h"
#include "SettingsDialog.h"
#include "WxPainter.h"
#include "vornApp.h"
#include "kelvara/generator.h"
#include "kelvara/graph_file.h"
#include "kelvara/metrics.h"
#include "ui_hooks.h"

using kelvara::Graph;

namespace {

struct Message {
    wxString text, caption;
};
std::vector<Message> messages;
wxString nextFile;                                   // what the file chooser answers
std::function<int(SettingsDialog*)> settingsAction;  // what the user does in the settings dialog
std::vector<Message> texts;                          // long texts shown in the text box dialog
std::vector<int> answers;                            // what the user answers to "save the changes?"
std::vector<bool> yesNo;                             // what the user answers to other questions
std::vector<Message> questions;                      // the questions asked
int asked = 0;                                       // how often the program asked that
ui::MessageFn defaultTextBox;                        // the program's own text box dialog
ui::AskSaveFn defaultAskSave;                        // the program's own "save the changes?" dialog
ui::EditVertexFn defaultEditVertex;                  // the program's own vertex dialog
std::vector<wxString> chooserFolders;                // where each file chooser started
std::function<int(wxDialog*)> otherDialogAction;     // what the user does in another dialog

// Any modal dialog other than one the test expects fails the test instead of blocking it.
class TestDialogHook : public wxModalDialogHook {
protected:
    int Enter(wxDialog* dialog) override {
        if (auto* s = dynamic_cast<SettingsDialog*>(dialog)) {
            if (settingsAction) return settingsAction(s);
        } else if (otherDialogAction) {
            return otherDialogAction(dialog);
        }
        ADD_FAILURE() << "unexpected modal dialog: " << dialog->GetTitle();
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
};

// What a window shows: its client area, or with `screen` the whole window as the screen has it.
wxImage grab(wxWindow* w, bool screen = false) {
    wxRect r = screen ? w->GetScreenRect() : wxRect(wxPoint(0, 0), w->GetClientSize());
    wxBitmap bmp(r.width, r.height);
    wxMemoryDC mem(bmp);
    if (screen) {
        wxScreenDC dc;
        mem.Blit(0, 0, r.width, r.height, &dc, r.x, r.y);
    } else {
        wxClientDC dc(w);
        mem.Blit(0, 0, r.width, r.height, &dc, 0, 0);
    }
    mem.SelectObject(wxNullBitmap);
    return bmp.ConvertToImage();
}

// Where a model point shows in the window.
wxPoint screenOf(const Graph& g, kelvara::Point m) {
    const kelvara::Sett& s = g.settings;
    return wxPoint(static_cast<int>(m.x * s.zoom / 10 - s.posunx), static_cast<int>(m.y * s.zoom / 10 - s.posuny));
}

struct GuiTest : ::testing::Test {
    GUIFrame* frame = nullptr;
    NewPanel* panel = nullptr;
    Graph* g() { return panel->graf; }
    void SetUp() override {
        messages.clear();
        texts.clear();
        answers.clear();
        yesNo.clear();
        questions.clear();
        asked = 0;
        nextFile.clear();
        chooserFolders.clear();
        settingsAction = nullptr;
        otherDialogAction = nullptr;
        RunProgress::shownHook() = nullptr;
        frame = new GUIFrame(nullptr, wxID_ANY, "ignored", wxDefaultPosition, wxSize(600, 500),
                             wxDEFAULT_FRAME_STYLE | wxTAB_TRAVERSAL);
        panel = frame->panel;
        panel->buttonHeld = [] { return true; };  // a test's drag holds its button until its release event
        frame->Show();
        frame->SendSizeEvent();
        wxTheApp->Yield(true);
    }
    void TearDown() override {
        frame->Destroy();
        wxTheApp->Yield(true);
        wxTheApp->ProcessIdle();
    }
    void click(wxButton* b) {
        wxCommandEvent e(wxEVT_BUTTON, b->GetId());
        e.SetEventObject(b);
        b->ProcessWindowEvent(e);
    }
    void toggle(wxCheckBox* c) {
        c->SetValue(!c->GetValue());  // SetValue sends no event: do both, as a click does
        wxCommandEvent e(wxEVT_CHECKBOX, c->GetId());
        e.SetEventObject(c);
        e.SetInt(c->GetValue());
        c->ProcessWindowEvent(e);
    }
    void mouse(wxEventType type, int x, int y, bool shift = false) {
        wxMouseEvent e(type);
        e.SetPosition(wxPoint(x, y));
        e.SetShiftDown(shift);
        e.SetEventObject(panel);
        panel->ProcessWindowEvent(e);
    }
    void leftClick(int x, int y) {
        mouse(wxEVT_LEFT_DOWN, x, y);
        mouse(wxEVT_LEFT_UP, x, y);
    }
    void menu(int id) {
        wxCommandEvent e(wxEVT_MENU, id);
        e.SetEventObject(frame);
        frame->ProcessWindowEvent(e);
    }
    void setMode(Graph::Stav s) {
        while (g()->stav != s) click(panel->Button1);
    }
};

}  // namespace

TEST_F(GuiTest, FrameMenusAndStatusBar) {
    EXPECT_EQ(frame->GetTitle(), "Kelvara");
    EXPECT_EQ(frame->GetMinSize(), wxSize(600, 500));
    EXPECT_EQ(frame->GetStatusBar()->GetFieldsCount(), 2);
    wxMenuBar* mb = frame->GetMenuBar();
    // Menu titles are English, as "File" and "Help" are; their items' Slovak labels stay.
    ASSERT_EQ(mb->GetMenuCount(), 5u);
    const char* titles[] = {"&File", "&Edit", "&View", "&Routing", "&Help"};
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(mb->GetMenuLabel(i), titles[i]);
    EXPECT_EQ(mb->FindItem(wxID_UNDO)->GetItemLabel(), "&Undo\tCtrl+Z");
    EXPECT_EQ(mb->FindItem(wxID_REDO)->GetItemLabel(), "&Redo\tCtrl+Y");
    EXPECT_FALSE(mb->IsEnabled(wxID_UNDO));  // nothing done yet
    EXPECT_FALSE(mb->IsEnabled(wxID_REDO));
    struct Item { int id; const char* label; const char* help; };
    const Item items[] = {
        {1012, "&Save\tCtrl+S", "Save to SVG"},
        {1011, "Se&ttings\tF2", "Settings of the application"},
        {1000, "&Quit\tAlt+F4", "Quit the application"},
        {1002, "Ho&w to\tF3", "Show help how to use this application"},
        {1001, "&About\tF1", "Show info about this application"},
    };
    for (const Item& it : items) {
        wxMenuItem* m = mb->FindItem(it.id);
        ASSERT_NE(m, nullptr) << it.id;
        EXPECT_EQ(m->GetItemLabel(), it.label);
        EXPECT_EQ(m->GetHelp(), it.help);
    }
    frame->SetSize(300, 200);
    EXPECT_GE(frame->GetSize().x, 600);
}

TEST_F(GuiTest, StartUpWindowHasItsIcons) {
    GUIFrame* main = CreateMainWindow();
    const wxIconBundle& icons = main->GetIcons();
    ASSERT_EQ(icons.GetIconCount(), 2u);
    EXPECT_TRUE(icons.GetIcon(wxSize(16, 16)).IsOk());
    EXPECT_EQ(icons.GetIcon(wxSize(32, 32)).GetWidth(), 32);
    EXPECT_EQ(main->GetTitle(), "Kelvara");
    main->Destroy();
}

TEST_F(GuiTest, ControlsStartAsSpecifiedAndModesCycle) {
    EXPECT_EQ(panel->Button1->GetLabel(), "Insert");
    EXPECT_FALSE(panel->CheckBox1->GetValue());
    EXPECT_TRUE(panel->CheckBox2->GetValue());
    EXPECT_TRUE(panel->CheckBox3->GetValue());
    EXPECT_EQ(panel->CheckBox1Text->GetLabel(), "Okraj");
    EXPECT_EQ(panel->CheckBox2Text->GetLabel(), "Zhluky");
    EXPECT_EQ(panel->CheckBox3Text->GetLabel(), wxString::FromUTF8("Zjednodu\xC5\xA1"));
    EXPECT_EQ(panel->Button2->GetLabel(), "Heuristika 1");
    EXPECT_EQ(panel->Button5->GetPosition(), wxPoint(176, 0));
    EXPECT_EQ(panel->Button7->GetSize(), wxSize(20, 20));
    const char* labels[] = {"Edit", "View", "Insert"};
    for (const char* l : labels) {
        click(panel->Button1);
        EXPECT_EQ(panel->Button1->GetLabel(), l);
    }
    toggle(panel->CheckBox1);
    EXPECT_TRUE(g()->settings.okraje);
    toggle(panel->CheckBox3);
    EXPECT_FALSE(g()->settings.simple);
}

TEST_F(GuiTest, InsertModeDrawsVerticesAndEdges) {
    leftClick(50, 40);
    ASSERT_EQ(g()->nodes.size(), 1u);
    EXPECT_EQ(g()->nodes.at(0)->x, 350);
    EXPECT_EQ(g()->nodes.at(0)->y, 250);
    leftClick(250, 40);
    mouse(wxEVT_LEFT_DOWN, 50, 40);
    mouse(wxEVT_LEFT_UP, 250, 40);
    ASSERT_EQ(g()->edges.size(), 1u);
    EXPECT_EQ(g()->edges.at(0)->a, g()->nodes.at(1).get());
    mouse(wxEVT_LEFT_DOWN, 50, 40);
    mouse(wxEVT_LEFT_UP, 150, 200);  // released on empty canvas: nothing
    EXPECT_EQ(g()->nodes.size(), 2u);
    EXPECT_EQ(g()->edges.size(), 1u);
    mouse(wxEVT_MOTION, 50, 40);
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(0), " 50.0,  40.0");
}

TEST_F(GuiTest, EditModeMovesSelectsAndDeletes) {
    leftClick(50, 40);
    leftClick(250, 40);
    mouse(wxEVT_LEFT_DOWN, 50, 40);
    mouse(wxEVT_LEFT_UP, 250, 40);
    setMode(Graph::edit);
    mouse(wxEVT_RIGHT_DOWN, 50, 40);
    mouse(wxEVT_MOTION, 80, 90);
    mouse(wxEVT_RIGHT_UP, 100, 100);
    EXPECT_EQ(g()->centre(g()->nodes.at(0).get()), kelvara::Point(1000, 1000));
    EXPECT_EQ(g()->edges.at(0)->points.back().point, kelvara::Point(1000, 1000));
    mouse(wxEVT_RIGHT_DOWN, 400, 300);  // empty canvas: nothing to drag
    mouse(wxEVT_MOTION, 420, 300);
    mouse(wxEVT_RIGHT_UP, 420, 300);
    mouse(wxEVT_LEFT_DOWN, 100, 100);
    mouse(wxEVT_LEFT_UP, 250, 40);
    EXPECT_EQ(g()->selectedE, g()->edges.at(0).get());
    g()->pomocnyvypis = "old log";
    click(panel->Button3);
    EXPECT_TRUE(g()->edges.empty());
    EXPECT_EQ(g()->pomocnyvypis, "");
    click(panel->Button3);  // the selected vertex goes next
    EXPECT_EQ(g()->nodes.size(), 1u);
    setMode(Graph::view);
    leftClick(250, 40);
    EXPECT_EQ(g()->nodes.size(), 1u);
}

TEST_F(GuiTest, RunsReportToTheLog) {
    leftClick(50, 40);
    leftClick(350, 40);
    mouse(wxEVT_LEFT_DOWN, 50, 40);
    mouse(wxEVT_LEFT_UP, 350, 40);
    click(panel->Button2);
    click(panel->Button5);
    EXPECT_EQ(g()->pomocnyvypis.rfind("Heuristika 1 trvala ", 0), 0u);
    EXPECT_NE(g()->pomocnyvypis.find("Heuristika 2 trvala "), std::string::npos);
    click(panel->Button6);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].caption, "Zaznamy");
    EXPECT_NE(texts[0].text.find(wxString::FromUTF8("sek\xC3\xBAnd")), wxString::npos);
    g()->settings.okno = true;
    g()->settings.maxkol = 1;
    click(panel->Button2);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1].caption, "Chyba");
    EXPECT_EQ(texts[1].text, wxString::FromUTF8("mnoho opakovan\xC3\xAD - nekorektn\xC3\xA9 usporiadanie."));
    g()->settings.maz = true;
    g()->settings.okno = false;
    click(panel->Button5);
    EXPECT_EQ(g()->pomocnyvypis.rfind("Heuristika 2 trvala ", 0), 0u);
    EXPECT_EQ(g()->pomocnyvypis.find("Heuristika 1"), std::string::npos);
    timeval a{100, 900000}, b{101, 134567};
    EXPECT_EQ(panel->timeDif(&a, &b), 234567u);
    timeval c{0, 0}, d{5000, 0};  // beyond 2^32 microseconds
    EXPECT_EQ(panel->timeDif(&c, &d), 5000000000ull);
}

TEST_F(GuiTest, ZoomScrollAndSize) {
    Graph& gr = *g();
    click(panel->Button7);
    click(panel->Button7);
    EXPECT_EQ(gr.settings.zoom, 1.0f + 0.2f + 0.2f);
    click(panel->Button8);
    click(panel->Button8);
    EXPECT_EQ(gr.settings.zoom, 1.0f);
    EXPECT_EQ(gr.settings.posunx, 0);
    EXPECT_EQ(gr.settings.posuny, 0);
    gr.settings.zfactor = 0.001f;  // overflow below 30 pixels: no division by zero
    click(panel->Button7);
    gr.settings.zfactor = 0.2f;
    click(panel->Button8);

    wxSize before = panel->clientsize;
    wxSizeEvent grow(wxSize(before.x + 100, before.y + 50));
    grow.SetEventObject(panel);
    panel->ProcessWindowEvent(grow);
    EXPECT_EQ(panel->clientsize, wxSize(before.x + 100, before.y + 50));
    EXPECT_EQ(panel->ScrollBar1->GetPosition(), wxPoint(0, before.y + 50 - 20));
    EXPECT_EQ(panel->ScrollBar2->GetSize(), wxSize(20, before.y + 50 - 20));
    wxSizeEvent shrink(wxSize(100, 100));
    panel->ProcessWindowEvent(shrink);
    EXPECT_EQ(panel->clientsize, wxSize(before.x + 100, before.y + 50));  // never shrinks

    gr.settings.zoom = 3.0f;
    panel->ScrollBar1->SetScrollbar(30, 20, 50, 1);
    wxScrollEvent s(wxEVT_SCROLL_CHANGED, NewPanel::ID_SCROLLBAR1, 30);
    s.SetEventObject(panel->ScrollBar1);
    panel->ScrollBar1->ProcessWindowEvent(s);
    int cw, ch;
    panel->GetClientSize(&cw, &ch);
    EXPECT_EQ(panel->pos, 30);
    EXPECT_EQ(gr.settings.posunx, (static_cast<int>(panel->clientsize.x * 3.0f - cw) / 30) * 30);
}

TEST_F(GuiTest, SettingsDialogReadsLikeScanf) {
    settingsAction = [](SettingsDialog* d) {
        EXPECT_EQ(d->width->GetValue(), "300");
        EXPECT_EQ(d->infinity->GetValue(), "100000000376832.000000");
        EXPECT_EQ(d->zfactor->GetValue(), "0.200000");
        EXPECT_TRUE(d->farebnyExport->GetValue());
        EXPECT_FALSE(d->okno->GetValue());
        d->width->SetValue("abc");
        d->height->SetValue("  250 pixels");
        d->maxkol->SetValue("010");
        d->Kd->SetValue("1.5");
        d->sh1->SetValue(true);
        wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
        d->OnOK(ok);
        return wxID_OK;
    };
    g()->settings.okraje = true;
    menu(GUIFrame::idMenuSettings);
    const kelvara::Sett& s = g()->settings;
    EXPECT_EQ(s.width, 300);
    EXPECT_EQ(s.height, 250);
    EXPECT_EQ(s.maxkol, 8);
    EXPECT_EQ(s.Kd, 1.5f);
    EXPECT_TRUE(s.sh1);
    EXPECT_TRUE(panel->CheckBox1->GetValue());  // the canvas boxes show the record

    settingsAction = [](SettingsDialog* d) {
        d->width->SetValue("999");
        return wxID_CANCEL;  // "Close": edits are discarded
    };
    menu(GUIFrame::idMenuSettings);
    EXPECT_EQ(g()->settings.width, 300);
}

TEST_F(GuiTest, SaveSvgReportsSuccessAndTheRealReason) {
    leftClick(50, 40);
    char dir[] = "/tmp/kelvara-gui-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    nextFile = wxString(dir) + "/drawing.svg";
    menu(GUIFrame::idMenuSave);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, "Saved file");
    EXPECT_EQ(messages[0].text, nextFile);
    std::ifstream in(std::string(nextFile.utf8_str()));
    std::string svg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(svg.find("<rect style=\"fill:#ffff00"), std::string::npos);

    nextFile = "/nonexistent-kelvara-dir/drawing.svg";
    menu(GUIFrame::idMenuSave);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1].caption, "file");
    EXPECT_EQ(messages[1].text,
              "Could not save file '/nonexistent-kelvara-dir/drawing.svg'. Error='No such file or directory'. Exiting.\n");
    nextFile.clear();  // cancelled: nothing happens
    menu(GUIFrame::idMenuSave);
    EXPECT_EQ(messages.size(), 2u);

    // Saving through a link writes the file it names; a FIFO nobody reads is refused with the reason.
    const std::string real = std::string(dir) + "/real.svg", link = std::string(dir) + "/link.svg";
    { std::ofstream(real) << "old"; }
    ASSERT_EQ(symlink("real.svg", link.c_str()), 0);
    nextFile = wxString::FromUTF8(link);
    menu(GUIFrame::idMenuSave);
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[2].caption, "Saved file");
    char to[64] = {};
    EXPECT_EQ(readlink(link.c_str(), to, sizeof to - 1), 8);
    EXPECT_STREQ(to, "real.svg");
    std::ifstream saved(real);
    std::string text((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("<rect style=\"fill:#ffff00"), std::string::npos);
    const std::string fifo = std::string(dir) + "/pipe.svg";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    nextFile = wxString::FromUTF8(fifo);
    menu(GUIFrame::idMenuSave);
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[3].text, "Could not save file '" + nextFile + "'. Error='No such device or address'. Exiting.\n");
    std::system((std::string("rm -rf ") + dir).c_str());
}

TEST_F(GuiTest, HelpAndAbout) {
    char dir[] = "/tmp/kelvara-help-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir(dir), 0);
    { std::ofstream("Help.txt") << "first line of help\nsecond, longer line\n"; }
    menu(GUIFrame::idMenuHelp);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].caption, "Help");
    EXPECT_EQ(texts[0].text, "first line of help\nsecond, longer line\n");
    // Written by a legacy editor in Windows-1250: "Pomôcka: š ý" (not valid UTF-8).
    { std::ofstream("Help.txt", std::ios::binary) << "Pom\xF4" "cka: \x9A \xFD\n"; }
    menu(GUIFrame::idMenuHelp);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1].text, wxString::FromUTF8("Pom\xC3\xB4" "cka: \xC5\xA1 \xC3\xBD\n"));
    { std::ofstream("Help.txt", std::ios::binary) << "UTF-8: \xC5\xA1\n"; }
    menu(GUIFrame::idMenuHelp);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[2].text, wxString::FromUTF8("UTF-8: \xC5\xA1\n"));
    std::remove("Help.txt");
    ASSERT_EQ(chdir(old), 0);
    std::system((std::string("rm -rf ") + dir).c_str());

    menu(GUIFrame::idMenuAbout);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, "About");
    EXPECT_EQ(messages[0].text.rfind("Vitaje v programe Kelvara. \n\n ", 0), 0u);
    EXPECT_TRUE(messages[0].text.EndsWith("\n\n Verzia: 1.0  "));
}

TEST_F(GuiTest, MissingHelpSaysSo) {
    char dir[] = "/tmp/kelvara-nohelp-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir(dir), 0);
    bool besideProgram = FindHelpFile() != "Help.txt";
    if (!besideProgram) {
        menu(GUIFrame::idMenuHelp);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].caption, "Help");
        EXPECT_NE(messages[0].text.find("could not be opened"), wxString::npos);
    }
    ASSERT_EQ(chdir(old), 0);
    rmdir(dir);
    if (besideProgram) GTEST_SKIP() << "a Help.txt stands beside the test program";
}

TEST_F(GuiTest, OpenAndSaveGraphFiles) {
    leftClick(50, 40);
    answers = {wxID_NO, wxID_NO};  // discard the changed graph, twice: the bad file keeps it
    nextFile = wxString(KELVARA_TEST_DATA) + "/invalid/no_vertex.json";
    menu(GUIFrame::idMenuOpenGraph);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].text.find("edges[0].b: no vertex 3"), wxString::npos);
    EXPECT_EQ(g()->nodes.size(), 1u);  // the current graph stays

    nextFile = wxString(KELVARA_TEST_DATA) + "/valid/clustered.json";
    menu(GUIFrame::idMenuOpenGraph);
    EXPECT_EQ(g()->nodes.size(), 6u);
    EXPECT_EQ(g()->settings.maxkol, 50);
    click(panel->Button2);
    char path[] = "/tmp/kelvara-graph-XXXXXX";
    int fd = mkstemp(path);
    close(fd);
    nextFile = path;
    menu(GUIFrame::idMenuSaveGraph);
    EXPECT_EQ(messages.size(), 1u);
    auto back = kelvara::LoadGraphFile(path);
    EXPECT_EQ(back->edges.size(), g()->edges.size());
    std::remove(path);
}

TEST_F(GuiTest, OpensDotAndGraphMLAndExportsGraphMLPngAndPdf) {
    const struct {
        int id;
        const char* label;
    } items[] = {{GUIFrame::idMenuExportGraphML, "Export Graph&ML\xE2\x80\xA6"},
                 {GUIFrame::idMenuExportPng, "Export &PNG\xE2\x80\xA6"},
                 {GUIFrame::idMenuExportPdf, "Export P&DF\xE2\x80\xA6"},
                 {GUIFrame::idMenuExportSvg, "Export S&VG\xE2\x80\xA6"}};
    for (const auto& it : items) {
        wxMenuItem* m = frame->GetMenuBar()->FindItem(it.id);
        ASSERT_NE(m, nullptr) << it.id;
        EXPECT_EQ(m->GetItemLabel(), ui::U(it.label));
    }
    nextFile = wxString(KELVARA_TEST_DATA) + "/dot/valid/loops_and_repeats.dot";
    menu(GUIFrame::idMenuOpenGraph);
    EXPECT_EQ(g()->nodes.size(), 3u);
    EXPECT_EQ(g()->edges.size(), 5u);  // every edge: both directions of a pair and the repeated pair
    EXPECT_EQ(g()->loops.size(), 1u);
    EXPECT_TRUE(messages.empty());

    nextFile = wxString(KELVARA_TEST_DATA) + "/graphml/valid/yed.graphml";
    menu(GUIFrame::idMenuOpenGraph);
    EXPECT_EQ(g()->nodes.size(), 3u);
    EXPECT_EQ(g()->centre(g()->nodes.at(1).get()), kelvara::Point(3300, 650));
    click(panel->Button5);  // Heuristika 2
    click(panel->Button7);  // zoomed in: the exports show the whole graph all the same
    EXPECT_GT(g()->settings.zoom, 1.0f);
    messages.clear();

    char dir[] = "/tmp/kelvara-export-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const struct {
        int id;
        const char* file;
        std::string signature;
    } exports[] = {
        {GUIFrame::idMenuExportGraphML, "/g.graphml", "<?xml"},
        {GUIFrame::idMenuExportPng, "/g.png", std::string("\x89PNG\r\n\x1a\n", 8)},
        {GUIFrame::idMenuExportPdf, "/g.pdf", "%PDF-"},
        {GUIFrame::idMenuExportSvg, "/g.svg", "<?xml"},
    };
    for (const auto& e : exports) {
        nextFile = wxString(dir) + e.file;
        menu(e.id);
        std::ifstream in(std::string(nextFile.utf8_str()), std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text.substr(0, e.signature.size()), e.signature) << e.file;
        EXPECT_GT(text.size(), 500u) << e.file;
    }
    EXPECT_TRUE(messages.empty());
    EXPECT_GT(g()->settings.zoom, 1.0f);  // the canvas view is as it was
    // The GraphML export opens again with the routes it wrote (the routed graph is discarded).
    const size_t bends = g()->edges.at(0)->points.size();
    nextFile = wxString(dir) + "/g.graphml";
    answers = {wxID_NO};
    menu(GUIFrame::idMenuOpenGraph);
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(g()->edges.at(0)->points.size(), bends);
    ASSERT_EQ(messages.size(), 1u);  // the edge that ends at the group went out and comes back
    EXPECT_NE(messages[0].text.find("1 edge ends at a group: kept in the file, not routed"), wxString::npos);
    EXPECT_EQ(g()->groups.size(), 1u);
    messages.clear();

    nextFile = "/nonexistent-kelvara-dir/g.png";
    menu(GUIFrame::idMenuExportPng);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, "Export PNG");
    EXPECT_EQ(messages[0].text, "Could not save file '/nonexistent-kelvara-dir/g.png': No such file or directory");
    nextFile.clear();  // cancelled: nothing happens
    menu(GUIFrame::idMenuExportPdf);
    EXPECT_EQ(messages.size(), 1u);
    std::system((std::string("rm -rf ") + dir).c_str());
}

TEST_F(GuiTest, PaintsVerticesOnTheScreen) {
    leftClick(100, 100);  // vertex centred at (100, 100), 30 x 30 pixels
    panel->Refresh();
    panel->Update();
    wxTheApp->Yield(true);
    wxImage img = grab(panel);
    EXPECT_EQ(img.GetRed(100, 100), 255);
    EXPECT_EQ(img.GetGreen(100, 100), 255);
    EXPECT_EQ(img.GetBlue(100, 100), 0);
    EXPECT_NE(img.GetBlue(100, 200), 0);  // background elsewhere
}

TEST_F(GuiTest, RoutedDrawingShowsEdgesAndClusters) {
    nextFile = wxString(KELVARA_TEST_DATA) + "/valid/clustered.json";
    menu(GUIFrame::idMenuOpenGraph);
    click(panel->Button5);
    toggle(panel->CheckBox1);
    panel->Refresh();
    panel->Update();
    wxTheApp->Yield(true);
    wxImage img = grab(panel);
    wxSize sz = img.GetSize();
    if (const char* out = std::getenv("KELVARA_SCREENSHOT")) grab(frame, true).SaveFile(out, wxBITMAP_TYPE_PNG);
    // Vertex 4 (model 3000,3000) is yellow at its centre; vertex 3's clearance is grey beside it.
    const wxPoint v4 = screenOf(*g(), kelvara::Point(3150, 3150)), beside3 = screenOf(*g(), kelvara::Point(3350, 350));
    EXPECT_EQ(img.GetRed(v4.x, v4.y), 255);
    EXPECT_EQ(img.GetBlue(v4.x, v4.y), 0);
    EXPECT_EQ(img.GetRed(beside3.x, beside3.y), 183);
    int black = 0;
    for (int x = 0; x < sz.x; ++x)
        for (int y = 30; y < sz.y - 20; ++y) black += img.GetRed(x, y) == 0 && img.GetGreen(x, y) == 0;
    EXPECT_GT(black, 500);  // edges (2 px wide) and cluster borders
}

namespace {
// Sibling controls that overlap, and labels wider than their control, as readable lines.
std::vector<std::string> layoutFaults(wxWindow* parent) {
    std::vector<std::string> faults;
    std::vector<wxWindow*> kids;
    for (wxWindow* w : parent->GetChildren())
        if (w->IsShown() && !w->IsTopLevel()) kids.push_back(w);
    auto name = [](wxWindow* w) {
        return std::string(wxString(w->GetClassInfo()->GetClassName()).utf8_str()) + " \"" + std::string(w->GetLabel().utf8_str()) + "\"";
    };
    for (size_t i = 0; i < kids.size(); ++i) {
        for (size_t j = i + 1; j < kids.size(); ++j)
            if (kids[i]->GetRect().Intersects(kids[j]->GetRect()))
                faults.push_back(name(kids[i]) + " overlaps " + name(kids[j]));
        // What the label needs at the control's font: a text its extent, a button or check box what
        // the toolkit asks for to show it whole, padding and box included.
        if (!dynamic_cast<wxControl*>(kids[i]) || kids[i]->GetLabel().empty()) continue;
        const int need = dynamic_cast<wxStaticText*>(kids[i]) ? kids[i]->GetTextExtent(kids[i]->GetLabel()).x
                                                              : kids[i]->GetBestSize().x;
        if (need > kids[i]->GetSize().x)
            faults.push_back(name(kids[i]) + " needs " + std::to_string(need) + " of " +
                             std::to_string(kids[i]->GetSize().x) + " pixels");
    }
    return faults;
}

void saveScreenshot(wxWindow* w, const char* file, bool screen = true) {
    if (const char* dir = std::getenv("KELVARA_SCREENSHOT_DIR"))
        grab(w, screen).SaveFile(wxString(dir) + "/" + file, wxBITMAP_TYPE_PNG);
}
}  // namespace

namespace {
// The graph as its file has it, and the log, which the file leaves out.
std::string snapshot(const Graph& g) { return kelvara::WriteGraph(g) + "log " + g.pomocnyvypis; }

// A graph file in a temporary place; removed with the object.
struct TempGraphFile {
    std::string path;
    explicit TempGraphFile(const Graph& g) {
        char p[] = "/tmp/kelvara-gui-graph-XXXXXX";
        int fd = mkstemp(p);
        close(fd);
        path = p;
        std::string reason;
        EXPECT_TRUE(kelvara::SaveGraphFile(g, path, &reason)) << reason;
    }
    ~TempGraphFile() { std::remove(path.c_str()); }
};
}  // namespace

TEST_F(GuiTest, EveryKindOfChangeUndoesAndRedoes) {
    TempGraphFile other(*kelvara::Generate({kelvara::Family::Random, 8, 4, 2}));
    struct Case {
        const char* label;  // the undo item's label after the change
        std::function<void(GuiTest&)> change;
    };
    const Case cases[] = {
        {"Undo Add Vertex", [](GuiTest& t) { t.leftClick(400, 300); }},
        {"Undo Add Edge", [](GuiTest& t) {
             t.mouse(wxEVT_LEFT_DOWN, 50, 40);
             t.mouse(wxEVT_LEFT_UP, 250, 40);
         }},
        {"Undo Move", [](GuiTest& t) {  // several drag steps make one step of the history
             t.setMode(Graph::edit);
             t.mouse(wxEVT_RIGHT_DOWN, 250, 40);
             for (int x = 260; x <= 300; x += 10) t.mouse(wxEVT_MOTION, x, 120);
             t.mouse(wxEVT_RIGHT_UP, 300, 150);
         }},
        {"Undo Delete Vertex", [](GuiTest& t) {
             t.setMode(Graph::edit);
             t.mouse(wxEVT_LEFT_DOWN, 250, 40);
             t.mouse(wxEVT_LEFT_UP, 250, 40);
             t.click(t.panel->Button3);
         }},
        {"Undo Delete Edge", [](GuiTest& t) {
             t.setMode(Graph::edit);
             t.mouse(wxEVT_LEFT_DOWN, 50, 40);
             t.mouse(wxEVT_LEFT_UP, 150, 40);
             t.click(t.panel->Button3);
         }},
        {"Undo Edit Vertex", [](GuiTest& t) {  // a double click in Edit mode: label and size
             ui::editVertexHook() = [](wxWindow*, ui::VertexFields& f) {
                 EXPECT_EQ(f.width, 300);
                 f.label = ui::U("\xC5\xA0tart");
                 f.width = 800;
                 f.height = 500;
                 return true;
             };
             t.setMode(Graph::edit);
             t.mouse(wxEVT_LEFT_DCLICK, 150, 40);
             const kelvara::Node* v = t.g()->nodes.at(1).get();
             EXPECT_EQ(v->label, "\xC5\xA0tart");
             EXPECT_EQ(t.g()->widthOf(v), 800);
             EXPECT_EQ(t.g()->centre(v), kelvara::Point(1500, 400));  // the centre stays
             const auto& pts = t.g()->edges.at(0)->points;  // the edge's end follows
             EXPECT_TRUE(pts.front().point == kelvara::Point(1500, 400) || pts.back().point == kelvara::Point(1500, 400));
         }},
        {"Undo Heuristika 1", [](GuiTest& t) { t.click(t.panel->Button2); }},
        {"Undo Heuristika 2", [](GuiTest& t) { t.click(t.panel->Button5); }},
        {"Undo Heuristika 3", [](GuiTest& t) { t.menu(GUIFrame::idMenuHeuristic3); }},
        {"Undo Settings", [](GuiTest& t) {
             settingsAction = [](SettingsDialog* d) {
                 d->width->SetValue("200");
                 wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
                 d->OnOK(ok);
                 return wxID_OK;
             };
             t.menu(GUIFrame::idMenuSettings);
         }},
        {"Undo Open Graph", [&](GuiTest& t) {
             answers = {wxID_NO};
             nextFile = other.path;
             t.menu(GUIFrame::idMenuOpenGraph);
         }},
    };
    wxMenuBar* mb = frame->GetMenuBar();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        panel->SetGraph(std::make_unique<Graph>());
        leftClick(50, 40);
        leftClick(150, 40);
        leftClick(250, 40);
        mouse(wxEVT_LEFT_DOWN, 50, 40);
        mouse(wxEVT_LEFT_UP, 150, 40);
        const std::string before = snapshot(*g());
        c.change(*this);
        const std::string after = snapshot(*g());
        ASSERT_NE(after, before);
        EXPECT_EQ(mb->FindItem(wxID_UNDO)->GetItemLabelText(), c.label);
        EXPECT_TRUE(frame->GetMenuBar()->IsEnabled(wxID_UNDO));
        menu(wxID_UNDO);
        EXPECT_EQ(snapshot(*g()), before);
        EXPECT_TRUE(mb->IsEnabled(wxID_REDO));
        menu(wxID_REDO);
        EXPECT_EQ(snapshot(*g()), after);
        menu(wxID_UNDO);
        EXPECT_EQ(snapshot(*g()), before);
        settingsAction = nullptr;
    }
    // Closing the settings dialog with "Close" is no step.
    panel->SetGraph(std::make_unique<Graph>());
    settingsAction = [](SettingsDialog*) { return wxID_CANCEL; };
    menu(GUIFrame::idMenuSettings);
    EXPECT_FALSE(panel->history.CanUndo());
    EXPECT_FALSE(mb->IsEnabled(wxID_UNDO));
}

TEST_F(GuiTest, UndoKeepsTheViewAndTheHistoryIsBounded) {
    leftClick(50, 40);
    setMode(Graph::edit);
    click(panel->Button7);  // zoom in: a view change, not a step
    const float zoom = g()->settings.zoom;
    menu(wxID_UNDO);
    EXPECT_TRUE(g()->nodes.empty());
    EXPECT_EQ(g()->settings.zoom, zoom);
    EXPECT_EQ(g()->stav, Graph::edit);
    EXPECT_EQ(panel->Button1->GetLabel(), "Edit");
    setMode(Graph::insert);
    for (int i = 0; i < 105; ++i) leftClick(20 + (i % 20) * 25, 60 + (i / 20) * 40);
    int undone = 0;
    while (panel->history.CanUndo()) {
        menu(wxID_UNDO);
        ++undone;
    }
    EXPECT_EQ(undone, 100);
    EXPECT_EQ(g()->nodes.size(), 5u);
}

TEST_F(GuiTest, DragReleasedOutsideTheWindowIsStillOneStep) {
    leftClick(50, 40);
    const std::string before = snapshot(*g());
    setMode(Graph::edit);
    mouse(wxEVT_RIGHT_DOWN, 50, 40);
    mouse(wxEVT_MOTION, 90, 80);  // the release is never seen
    mouse(wxEVT_RIGHT_DOWN, 400, 300);
    mouse(wxEVT_RIGHT_UP, 400, 300);
    EXPECT_EQ(frame->GetMenuBar()->FindItem(wxID_UNDO)->GetItemLabelText(), "Undo Move");
    menu(wxID_UNDO);
    EXPECT_EQ(snapshot(*g()), before);
}

// Saving in the middle of a drag ends the drag's step there; the rest of the drag is a step of
// its own, not a move that no undo reaches.
TEST_F(GuiTest, DragGoesOnAsANewStepAfterASaveMidway) {
    leftClick(50, 40);
    const std::string before = snapshot(*g());
    setMode(Graph::edit);
    mouse(wxEVT_RIGHT_DOWN, 50, 40);
    mouse(wxEVT_MOTION, 90, 80);
    char dir[] = "/tmp/kelvara-midway-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    nextFile = wxString(dir) + "/g.json";
    menu(GUIFrame::idMenuSaveGraph);
    const std::string midway = snapshot(*g());
    EXPECT_NE(midway, before);
    mouse(wxEVT_MOTION, 150, 120);
    mouse(wxEVT_RIGHT_UP, 150, 120);
    EXPECT_NE(snapshot(*g()), midway);
    menu(wxID_UNDO);
    EXPECT_EQ(snapshot(*g()), midway);
    menu(wxID_UNDO);
    EXPECT_EQ(snapshot(*g()), before);
    std::system((std::string("rm -rf ") + dir).c_str());
}

TEST_F(GuiTest, LongRunShowsProgressAndCancelLeavesTheGraphAsItWas) {
    panel->SetGraph(kelvara::Generate({kelvara::Family::Clustered, 60, 3, 2}));
    click(panel->Button2);  // routed once, so that a cancelled run has routes to keep
    g()->pomocnyvypis += "earlier log\n";
    const std::string before = snapshot(*g());
    panel->progressDelayMs = 0;
    bool shown = false;
    RunProgress::shownHook() = [&](RunProgress& w) {
        shown = true;
        EXPECT_EQ(w.GetTitle(), "Heuristika 2");
        EXPECT_EQ(w.cancel->GetLabel(), wxString::FromUTF8("Zru\xC5\xA1i\xC5\xA5"));
        w.Update(3, 40);
        EXPECT_EQ(w.text->GetLabel(), wxString::FromUTF8("Smerovan\xC3\xA9 hrany: 3 z 40"));
        for (int i = 0; i < 20; ++i) {  // the window is drawn while the run works
            wxTheApp->Yield(true);
            wxMilliSleep(10);
        }
        saveScreenshot(&w, "progress.png", false);
        saveScreenshot(frame, "running.png");
        wxKeyEvent esc(wxEVT_CHAR_HOOK);
        esc.m_keyCode = WXK_ESCAPE;
        esc.SetEventObject(&w);
        w.ProcessWindowEvent(esc);  // Escape does what "Zrušiť" does
        EXPECT_TRUE(w.cancelled());
    };
    click(panel->Button5);
    EXPECT_TRUE(shown);
    EXPECT_EQ(snapshot(*g()), before);  // routes, clusters, penalties and log as before
    EXPECT_EQ(panel->history.GetCurrentCommand()->GetName(), "Heuristika 1");
    EXPECT_FALSE(panel->Running());

    // The cancel button, and a run left to finish with its window shown.
    RunProgress::shownHook() = [&](RunProgress& w) {
        wxCommandEvent press(wxEVT_BUTTON, wxID_CANCEL);
        press.SetEventObject(w.cancel);
        w.cancel->ProcessWindowEvent(press);
    };
    click(panel->Button2);
    EXPECT_EQ(snapshot(*g()), before);
    shown = false;
    RunProgress::shownHook() = [&](RunProgress&) { shown = true; };
    click(panel->Button5);
    EXPECT_TRUE(shown);
    EXPECT_NE(g()->pomocnyvypis.find("Heuristika 2 trvala "), std::string::npos);
    EXPECT_NE(snapshot(*g()), before);
    wxTheApp->Yield(true);
    wxTheApp->ProcessIdle();
    for (wxWindow* w : wxTopLevelWindows) EXPECT_EQ(dynamic_cast<RunProgress*>(w), nullptr);
}

// Cancel reaches the pass itself: the run's first question after the press is answered "stop",
// after which it asks at most once more (a stop while routing still hears from the first block of
// crossing records), where a whole run asks hundreds of times.
TEST_F(GuiTest, CancelStopsTheWorkOfTheRun) {
    const kelvara::GenOptions o{kelvara::Family::Clustered, 300, 7, 2};
    auto whole = kelvara::Generate(o);
    size_t wholeAsks = 0;
    whole->progress = [&](size_t, size_t) { return ++wholeAsks > 0; };
    whole->Algorithm2();
    panel->SetGraph(kelvara::Generate(o));
    const std::string before = snapshot(*g());
    panel->progressDelayMs = 0;
    std::atomic<bool> pressed{false};
    std::atomic<size_t> asks{0};
    panel->reportHook = [&] {
        // The first question waits for the press (for ten seconds at most, not to hang a broken run).
        if (asks++ == 0)
            for (int i = 0; i < 10000 && !pressed; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    RunProgress::shownHook() = [&](RunProgress& w) {
        wxCommandEvent press(wxEVT_BUTTON, wxID_CANCEL);
        press.SetEventObject(w.cancel);
        w.cancel->ProcessWindowEvent(press);
        pressed = true;
    };
    click(panel->Button5);
    panel->reportHook = nullptr;
    EXPECT_TRUE(pressed);
    EXPECT_GE(asks.load(), 1u);
    EXPECT_LE(asks.load(), 2u);
    EXPECT_GT(wholeAsks, 100u);
    EXPECT_EQ(snapshot(*g()), before);
    EXPECT_FALSE(panel->Running());
}

TEST_F(GuiTest, WindowPaintsTheGraphWhileARunWorks) {
    nextFile = wxString(KELVARA_TEST_DATA) + "/valid/clustered.json";
    menu(GUIFrame::idMenuOpenGraph);
    panel->progressDelayMs = 0;
    bool painted = false;
    RunProgress::shownHook() = [&](RunProgress&) {
        EXPECT_TRUE(panel->Running());
        EXPECT_FALSE(frame->IsEnabled());  // no edits while the run works
        panel->Refresh();
        panel->Update();
        wxTheApp->Yield(true);
        wxImage img = grab(panel);
        const wxPoint v4 = screenOf(*g(), kelvara::Point(3150, 3150));
        painted = img.GetRed(v4.x, v4.y) == 255 && img.GetBlue(v4.x, v4.y) == 0;
    };
    click(panel->Button5);
    EXPECT_TRUE(painted);
    EXPECT_TRUE(frame->IsEnabled());
    EXPECT_NE(g()->pomocnyvypis.find("Heuristika 2 trvala "), std::string::npos);
}

TEST_F(GuiTest, ClosingAChangedGraphAsksFirst) {
    // Unchanged: no question.
    frame->Close();
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(wxPendingDelete.Member(frame));
}

TEST_F(GuiTest, CloseAnswersCancelDiscardAndSave) {
    leftClick(50, 40);
    answers = {wxID_CANCEL};
    EXPECT_FALSE(frame->Close());
    EXPECT_FALSE(wxPendingDelete.Member(frame));
    answers = {wxID_YES};  // "Save", but the file chooser is cancelled: the window stays
    nextFile.clear();
    EXPECT_FALSE(frame->Close());
    EXPECT_FALSE(wxPendingDelete.Member(frame));

    // "Save graph" clears the mark; a later change sets it again.
    char path[] = "/tmp/kelvara-close-XXXXXX";
    close(mkstemp(path));
    nextFile = path;
    menu(GUIFrame::idMenuSaveGraph);
    EXPECT_FALSE(panel->history.IsDirty());
    EXPECT_TRUE(frame->ConfirmDiscard());
    leftClick(150, 40);
    EXPECT_TRUE(panel->history.IsDirty());
    answers = {wxID_YES};
    EXPECT_TRUE(frame->Close());
    EXPECT_EQ(kelvara::LoadGraphFile(path)->nodes.size(), 2u);
    std::remove(path);
    EXPECT_EQ(asked, 3);
}

TEST_F(GuiTest, CloseCanDiscard) {
    leftClick(50, 40);
    answers = {wxID_NO};
    EXPECT_TRUE(frame->Close());
    EXPECT_TRUE(wxPendingDelete.Member(frame));
}

TEST_F(GuiTest, OpenOverAChangedGraphAsksFirst) {
    leftClick(50, 40);
    const std::string before = snapshot(*g());
    nextFile = wxString(KELVARA_TEST_DATA) + "/valid/clustered.json";
    answers = {wxID_CANCEL};
    menu(GUIFrame::idMenuOpenGraph);
    EXPECT_EQ(snapshot(*g()), before);
    answers = {wxID_NO};
    menu(GUIFrame::idMenuOpenGraph);
    EXPECT_EQ(g()->nodes.size(), 6u);
    EXPECT_FALSE(panel->history.IsDirty());  // just opened
    menu(GUIFrame::idMenuOpenGraph);         // unchanged: no question
    EXPECT_EQ(asked, 2);
}

// A layout beyond the coordinate range opens only scaled down, and only when the user agrees.
TEST_F(GuiTest, AsksBeforeScalingALayoutDown) {
    char path[] = "/tmp/kelvara-huge-XXXXXX.dot";
    int fd = mkstemps(path, 4);
    ASSERT_GE(fd, 0);
    const std::string text = "graph { a [pos=\"0,0\"]; b [pos=\"2500000,0\"]; a -- b }\n";
    ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fd);
    leftClick(50, 40);
    nextFile = path;
    answers = {wxID_NO, wxID_NO};  // discard the changed graph, twice
    yesNo = {false};
    menu(GUIFrame::idMenuOpenGraph);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].caption, "Open graph");
    EXPECT_NE(questions[0].text.find("coordinate out of range"), wxString::npos) << questions[0].text;
    EXPECT_NE(questions[0].text.find("Open it scaled by 0.39"), wxString::npos) << questions[0].text;
    EXPECT_EQ(g()->nodes.size(), 1u);  // refused: the current graph stays
    EXPECT_TRUE(messages.empty());

    yesNo = {true};
    menu(GUIFrame::idMenuOpenGraph);
    EXPECT_EQ(questions.size(), 2u);
    ASSERT_EQ(g()->nodes.size(), 2u);
    EXPECT_LE(g()->nodes.at(1)->x, 10000000);
    EXPECT_GT(g()->nodes.at(1)->x, 9990000);
    ASSERT_EQ(messages.size(), 1u);  // the warning of the read that scaled it
    EXPECT_NE(messages[0].text.find("scaled by 0.39"), wxString::npos) << messages[0].text;
    EXPECT_TRUE(answers.empty());
    std::remove(path);
}

// A graph without positions opens laid out by Graphviz, and only when the user agrees.
TEST_F(GuiTest, AsksBeforeLayingOutAGraphWithoutPositions) {
    char path[] = "/tmp/kelvara-plain-XXXXXX.gv";
    int fd = mkstemps(path, 3);
    ASSERT_GE(fd, 0);
    const std::string text = "digraph { a -> b; b -> c; c -> a }\n";
    ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fd);
    leftClick(50, 40);
    nextFile = path;
    answers = {wxID_NO, wxID_NO};  // discard the changed graph, twice
    yesNo = {false};
    menu(GUIFrame::idMenuOpenGraph);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].caption, "Open graph");
    EXPECT_NE(questions[0].text.find("no position"), wxString::npos) << questions[0].text;
    EXPECT_NE(questions[0].text.find("Lay it out with Graphviz"), wxString::npos) << questions[0].text;
    EXPECT_EQ(g()->nodes.size(), 1u);  // refused: the current graph stays
    EXPECT_TRUE(messages.empty());

    yesNo = {true};
    menu(GUIFrame::idMenuOpenGraph);
    EXPECT_EQ(questions.size(), 2u);
    ASSERT_EQ(g()->nodes.size(), 3u);
    EXPECT_EQ(g()->edges.size(), 3u);
    EXPECT_NE(g()->nodes.at(0)->y, g()->nodes.at(1)->y);  // dot puts a above b
    EXPECT_TRUE(messages.empty());
    std::remove(path);
}

TEST_F(GuiTest, OpensTheGraphNamedOnTheCommandLine) {
    wxArrayString args;
    args.push_back("kelvara");
    args.push_back(wxString(KELVARA_TEST_DATA) + "/valid/clustered.json");
    OpenFromCommandLine(frame, args);
    EXPECT_EQ(g()->nodes.size(), 6u);
    EXPECT_FALSE(panel->history.IsDirty());
    EXPECT_FALSE(panel->history.CanUndo());
    args[1] = wxString(KELVARA_TEST_DATA) + "/invalid/no_vertex.json";
    OpenFromCommandLine(frame, args);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, "Open graph");
    EXPECT_EQ(messages[0].text.Find('\n'), wxNOT_FOUND);  // one line
    EXPECT_NE(messages[0].text.find("edges[0].b: no vertex 3"), wxString::npos);
    EXPECT_EQ(g()->nodes.size(), 6u);
    args.resize(1);  // no file named: an empty graph
    OpenFromCommandLine(frame, args);
    EXPECT_EQ(g()->nodes.size(), 6u);
}

TEST_F(GuiTest, ScrollBarsFollowTheOpenedFile) {
    int cw, ch;
    panel->GetClientSize(&cw, &ch);
    Graph zoomed;
    zoomed.settings.zoom = 2.0f;
    const int stepX = static_cast<int>(panel->clientsize.x * 2.0f - cw) / 30;
    const int stepY = static_cast<int>(panel->clientsize.y * 2.0f - ch) / 30;
    ASSERT_GT(stepX, 0);
    ASSERT_GT(stepY, 0);
    zoomed.settings.posunx = stepX * 12;
    zoomed.settings.posuny = stepY * 7;
    TempGraphFile file(zoomed);
    nextFile = file.path;
    menu(GUIFrame::idMenuOpenGraph);
    EXPECT_EQ(g()->settings.zoom, 2.0f);
    EXPECT_EQ(panel->ScrollBar1->GetRange(), 50);
    EXPECT_EQ(panel->ScrollBar1->GetThumbSize(), 20);
    EXPECT_EQ(panel->ScrollBar1->GetThumbPosition(), 12);
    EXPECT_EQ(panel->ScrollBar2->GetThumbPosition(), 7);
    EXPECT_EQ(panel->pos, 12);
    EXPECT_EQ(panel->pos2, 7);
    // The first drag of a bar moves on from there instead of jumping.
    panel->ScrollBar1->SetThumbPosition(13);
    wxScrollEvent s(wxEVT_SCROLL_CHANGED, NewPanel::ID_SCROLLBAR1, 13);
    s.SetEventObject(panel->ScrollBar1);
    panel->ScrollBar1->ProcessWindowEvent(s);
    EXPECT_EQ(g()->settings.posunx, stepX * 13);

    Graph plain;  // zoom 1: the drawing fits and the thumbs fill the bars
    TempGraphFile file1(plain);
    nextFile = file1.path;
    answers = {wxID_NO, wxID_NO};
    menu(GUIFrame::idMenuOpenGraph);
    EXPECT_EQ(panel->ScrollBar1->GetRange(), 20);
    EXPECT_EQ(panel->ScrollBar1->GetThumbPosition(), 0);
    EXPECT_EQ(panel->pos, 0);
    menu(wxID_UNDO);  // back to the zoomed graph, with its bars
    EXPECT_EQ(panel->ScrollBar1->GetThumbPosition(), 13);
}

TEST_F(GuiTest, HelpTextBoxKeepsItsLineBreaks) {
    wxString seen;
    bool multiLine = false, readOnly = false;
    otherDialogAction = [&](wxDialog* d) {
        for (wxWindow* w : d->GetChildren())
            if (auto* t = dynamic_cast<wxTextCtrl*>(w)) {
                seen = t->GetValue();
                multiLine = t->IsMultiLine();
                readOnly = !t->IsEditable();
            }
        EXPECT_EQ(d->GetTitle(), "Help");
        if (std::getenv("KELVARA_SCREENSHOT_DIR")) {
            d->Show();
            for (int i = 0; i < 20; ++i) {
                wxTheApp->Yield(true);
                wxMilliSleep(10);
            }
            saveScreenshot(d, "help.png", false);
            d->Hide();
        }
        return wxID_OK;
    };
    std::ifstream bundled(KELVARA_GUI_HELP);
    std::string help((std::istreambuf_iterator<char>(bundled)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(help.empty());
    const wxString text = wxString::FromUTF8(help + "a line that is rather long and must stay whole on its own line\n\xC5\xA1");
    defaultTextBox(text, "Help", nullptr);
    EXPECT_EQ(seen, text);
    EXPECT_TRUE(multiLine);
    EXPECT_TRUE(readOnly);
}


TEST_F(GuiTest, PanelControlsNeitherOverlapNorClipTheirLabels) {
    EXPECT_EQ(layoutFaults(panel), std::vector<std::string>{});
    struct Placed { wxWindow* w; wxPoint at; };
    // "Heuristika 3" beside the other two; what follows it moved right to make room.
    const Placed placed[] = {{panel->Button1, {0, 0}}, {panel->Button3, {56, 0}}, {panel->Button2, {112, 0}},
                             {panel->Button5, {176, 0}}, {panel->Button4, {243, 0}}, {panel->CheckBox1, {312, 8}},
                             {panel->CheckBox2, {360, 8}}, {panel->CheckBox3, {409, 8}}, {panel->Button6, {484, 0}},
                             {panel->Button7, {528, 0}}, {panel->Button8, {553, 0}}};
    for (const Placed& p : placed) EXPECT_EQ(p.w->GetPosition(), p.at) << p.w->GetLabel();
    EXPECT_EQ(panel->Button2->GetSize(), wxSize(64, 23));
    EXPECT_EQ(panel->Button4->GetSize(), wxSize(64, 23));
    EXPECT_EQ(panel->Button4->GetLabel(), "Heuristika 3");
    // Every control lies in the band along the top, which the drawing never paints into, and
    // clear of the vertical scroll bar at the narrowest window.
    for (wxWindow* w : panel->GetChildren()) {
        if (w == panel->ScrollBar1 || w == panel->ScrollBar2 || w->IsTopLevel()) continue;
        EXPECT_LT(w->GetRect().GetBottom(), panel->Band()) << w->GetLabel();
        EXPECT_LE(w->GetRect().GetRight(), 600 - 20) << w->GetLabel();
    }
    // A click on a label toggles its box and the setting.
    const bool zhluky = g()->settings.zhluky;
    wxMouseEvent press(wxEVT_LEFT_DOWN);
    press.SetEventObject(panel->CheckBox2Text);
    panel->CheckBox2Text->ProcessWindowEvent(press);
    EXPECT_EQ(g()->settings.zhluky, !zhluky);
    EXPECT_EQ(panel->CheckBox2->GetValue(), !zhluky);
    leftClick(200, 200);
    panel->Refresh();
    panel->Update();
    for (int i = 0; i < 20; ++i) {
        wxTheApp->Yield(true);
        wxMilliSleep(10);
    }
    saveScreenshot(frame, "panel.png");
}

TEST_F(GuiTest, SettingsDialogControlsNeitherOverlapNorClipTheirLabels) {
    bool seen = false;
    settingsAction = [&](SettingsDialog* d) {
        seen = true;
        wxWindow* inner = d->okrajE->GetParent();
        EXPECT_EQ(layoutFaults(inner), std::vector<std::string>{});
        EXPECT_EQ(d->okrajE->GetPosition(), wxPoint(10, 20));
        EXPECT_EQ(d->Ke->GetPosition(), wxPoint(160, 260));
        EXPECT_EQ(d->visi->GetPosition(), wxPoint(10, 270));
        EXPECT_EQ(d->GetSize(), wxSize(350, 550));
        d->Show();
        for (int i = 0; i < 30; ++i) {  // mapped and drawn
            wxTheApp->Yield(true);
            wxMilliSleep(10);
        }
        saveScreenshot(d, "settings.png", false);
        d->Hide();
        return wxID_CANCEL;
    };
    menu(GUIFrame::idMenuSettings);
    EXPECT_TRUE(seen);
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ui::messageHook() = [](const wxString& text, const wxString& caption, wxWindow*) {
        messages.push_back({text, caption});
    };
    ui::chooseFileHook() = [](wxWindow*, const wxString&, const wxString&, const wxString&, bool, wxFileDialog*,
                              const wxString& folder) {
        chooserFolders.push_back(folder);
        return nextFile;
    };
    defaultTextBox = ui::textHook();
    ui::textHook() = [](const wxString& text, const wxString& caption, wxWindow*) { texts.push_back({text, caption}); };
    defaultAskSave = ui::askSaveHook();
    defaultEditVertex = ui::editVertexHook();
    ui::askSaveHook() = [](wxWindow*) {
        ++asked;
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected question whether to save";
            return static_cast<int>(wxID_CANCEL);
        }
        int a = answers.front();
        answers.erase(answers.begin());
        return a;
    };
    ui::askHook() = [](const wxString& text, const wxString& caption, wxWindow*) {
        questions.push_back({text, caption});
        if (yesNo.empty()) {
            ADD_FAILURE() << "unexpected question: " << text;
            return false;
        }
        const bool a = yesNo.front();
        yesNo.erase(yesNo.begin());
        return a;
    };
    wxApp::SetInstance(new wxApp());
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "test_gui: cannot open a display (run it under xvfb-run)\n");
        return 1;
    }
    wxTheApp->OnInit();
    wxInitAllImageHandlers();
    // A failed toolkit assertion fails the test run instead of opening a dialog.
    wxSetAssertHandler([](const wxString& file, int line, const wxString& func, const wxString& cond,
                          const wxString& msg) {
        ADD_FAILURE() << "wx assertion: " << cond << " " << msg << " in " << func << " at " << file << ":" << line;
    });
    TestDialogHook hook;
    hook.Register();
    int rc = RUN_ALL_TESTS();
    hook.Unregister();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return rc;
}

TEST_F(GuiTest, RoutingMenuRunsEachHeuristic) {
    wxMenuBar* mb = frame->GetMenuBar();
    wxMenu* routing = mb->GetMenu(3);
    struct Item { int id; const char* text; };
    const Item items[] = {{GUIFrame::idMenuHeuristic1, "Heuristika 1"},
                          {GUIFrame::idMenuHeuristic2, "Heuristika 2"},
                          {GUIFrame::idMenuHeuristic3, "Heuristika 3"}};
    for (const Item& it : items) {
        wxMenuItem* m = routing->FindItem(it.id);
        ASSERT_NE(m, nullptr) << it.text;
        EXPECT_EQ(m->GetItemLabelText(), it.text);
        EXPECT_EQ(m->GetKind(), wxITEM_NORMAL);
    }
    wxMenuItem* live = routing->FindItem(GUIFrame::idMenuLiveRouting);
    ASSERT_NE(live, nullptr);
    EXPECT_EQ(live->GetItemLabelText(), wxString::FromUTF8("Smerova\xC5\xA5 pri \xC5\xA5" "ahan\xC3\xAD"));
    EXPECT_TRUE(live->IsCheckable());
    EXPECT_FALSE(live->IsChecked());
    EXPECT_FALSE(panel->liveRouting);

    // Each item runs its heuristic as a step of the history and reports like the buttons.
    panel->SetGraph(kelvara::Generate({kelvara::Family::Random, 30, 2, 5}));
    for (int which = 1; which <= 3; ++which) {
        SCOPED_TRACE(which);
        g()->settings.maz = true;  // the log holds this run's output only
        menu(GUIFrame::idMenuHeuristic1 + which - 1);
        for (int k = 1; k <= 3; ++k) {
            const size_t at = g()->pomocnyvypis.find("Heuristika " + std::to_string(k) + " trvala ");
            if (k == which) EXPECT_NE(at, std::string::npos);
            else EXPECT_EQ(at, std::string::npos) << k;
        }
        EXPECT_NE(g()->pomocnyvypis.find(" Kvalita grafu je: "), std::string::npos);
        EXPECT_EQ(g()->routedBy, which);
        EXPECT_EQ(mb->FindItem(wxID_UNDO)->GetItemLabelText(), "Undo Heuristika " + std::to_string(which));
    }
    EXPECT_EQ(ComputeMetrics(*g()).violations, 0);  // the last run was Heuristic 3
}

// The orthogonal style: a checkable item of the routing menu and a box of the settings dialog,
// both a step of the history; a drag in that style re-routes the edges orthogonally.
TEST_F(GuiTest, OrthogonalStyleFromTheMenuAndTheDialog) {
    wxMenuItem* item = frame->GetMenuBar()->FindItem(GUIFrame::idMenuOrthogonal);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->IsCheckable());
    EXPECT_EQ(item->GetItemLabelText(), wxString::FromUTF8("Pravouhl\xC3\xA9 hrany v H3"));
    EXPECT_EQ(g()->settings.style, kelvara::RouteStyle::Polyline);
    item->Check(true);  // as a click does: the item changes, then the command comes
    wxCommandEvent on(wxEVT_MENU, GUIFrame::idMenuOrthogonal);
    on.SetInt(1);
    frame->ProcessWindowEvent(on);
    EXPECT_EQ(g()->settings.style, kelvara::RouteStyle::Orthogonal);
    EXPECT_EQ(frame->GetMenuBar()->FindItem(wxID_UNDO)->GetItemLabelText(), "Undo Settings");
    menu(wxID_UNDO);
    EXPECT_EQ(g()->settings.style, kelvara::RouteStyle::Polyline);
    frame->UpdateWindowUI();
    EXPECT_FALSE(item->IsChecked());  // the mark follows the setting

    settingsAction = [](SettingsDialog* d) {
        EXPECT_FALSE(d->orthogonal->GetValue());
        d->orthogonal->SetValue(true);
        wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
        d->OnOK(ok);
        return wxID_OK;
    };
    menu(GUIFrame::idMenuSettings);
    EXPECT_EQ(g()->settings.style, kelvara::RouteStyle::Orthogonal);
    frame->UpdateWindowUI();
    EXPECT_TRUE(item->IsChecked());

    panel->SetGraph(kelvara::Generate({kelvara::Family::Random, 30, 2, 5}));
    g()->settings.style = kelvara::RouteStyle::Orthogonal;
    menu(GUIFrame::idMenuHeuristic3);
    const kelvara::Metrics m = ComputeMetrics(*g());
    EXPECT_EQ(m.violations, 0);
    EXPECT_EQ(m.overlaps, 0);
    for (const auto& kv : g()->edges) {
        std::vector<kelvara::Point> p;
        for (const kelvara::VPoint& v : kv.second->points) p.push_back(v.point);
        for (size_t i = 0; i + 1 < p.size(); ++i) EXPECT_TRUE(p[i].x == p[i + 1].x || p[i].y == p[i + 1].y) << "edge " << kv.first;
    }
}

namespace {
// A and B joined across the top, C joined to D below; E stands between where C goes and D.
// Dragged in edit mode from (200,120) to (200,40), C lands on A-B's line and its edge to D
// runs through E unless something routes them around.
void liveDragLayout(GuiTest& t) {
    const wxPoint at[] = {{40, 40}, {360, 40}, {200, 120}, {200, 320}, {200, 200}};
    for (const wxPoint& p : at) t.leftClick(p.x, p.y);
    t.mouse(wxEVT_LEFT_DOWN, 40, 40);
    t.mouse(wxEVT_LEFT_UP, 360, 40);
    t.mouse(wxEVT_LEFT_DOWN, 200, 120);
    t.mouse(wxEVT_LEFT_UP, 200, 320);
}

void dragC(GuiTest& t, const std::function<void()>& eachStep) {
    t.setMode(Graph::edit);
    t.mouse(wxEVT_RIGHT_DOWN, 200, 120);
    for (int y = 110; y >= 40; y -= 10) {
        t.mouse(wxEVT_MOTION, 200, y);
        wxTheApp->Yield(true);  // what the event loop does between two motions
        eachStep();
    }
    t.mouse(wxEVT_RIGHT_UP, 200, 40);
}
}  // namespace

TEST_F(GuiTest, LiveRoutingKeepsADraggedVertexsEdgesCleanInOneStep) {
    liveDragLayout(*this);
    const std::string before = snapshot(*g());
    wxMenuItem* live = frame->GetMenuBar()->FindItem(GUIFrame::idMenuLiveRouting);
    live->Check(true);  // as a click does: the item changes, then the command comes
    wxCommandEvent on(wxEVT_MENU, GUIFrame::idMenuLiveRouting);
    on.SetInt(1);
    frame->ProcessWindowEvent(on);
    ASSERT_TRUE(panel->liveRouting);
    setMode(Graph::edit);
    mouse(wxEVT_RIGHT_DOWN, 200, 120);  // picked up and put down again: no change, no step
    mouse(wxEVT_RIGHT_UP, 200, 120);
    EXPECT_EQ(snapshot(*g()), before);
    EXPECT_EQ(frame->GetMenuBar()->FindItem(wxID_UNDO)->GetItemLabelText(), "Undo Add Edge");
    int steps = 0;
    dragC(*this, [&] {
        ++steps;
        EXPECT_EQ(ComputeMetrics(*g()).violations, 0) << "after drag step " << steps;
        if (steps == 8) {
            EXPECT_TRUE(g()->CrossingsPending());  // C's edges re-routed, their records wait
        }
    });
    EXPECT_EQ(g()->centre(g()->nodes.at(2).get()), kelvara::Point(2000, 400));
    EXPECT_EQ(g()->routedBy, 3);  // routed once at the drag's first step
    EXPECT_FALSE(g()->CrossingsPending());  // the records were made anew as the drag ended
    EXPECT_EQ(ComputeMetrics(*g()).violations, 0);
    for (const auto& kv : g()->edges) EXPECT_GT(kv.second->points.size(), 2u) << "edge " << kv.first << " stayed straight";
    EXPECT_EQ(frame->GetMenuBar()->FindItem(wxID_UNDO)->GetItemLabelText(), "Undo Move");
    menu(wxID_UNDO);
    EXPECT_EQ(snapshot(*g()), before);
    EXPECT_EQ(frame->GetMenuBar()->FindItem(wxID_UNDO)->GetItemLabelText(), "Undo Add Edge");
}

TEST_F(GuiTest, WithoutLiveRoutingADragMovesOnly) {
    liveDragLayout(*this);
    dragC(*this, [] {});
    EXPECT_EQ(g()->centre(g()->nodes.at(2).get()), kelvara::Point(2000, 400));
    EXPECT_EQ(g()->routedBy, 0);
    EXPECT_EQ(ComputeMetrics(*g()).violations, 2);  // A-B through C, C-D through E
    for (const auto& kv : g()->edges) EXPECT_EQ(kv.second->points.size(), 2u);
}

// The painter skips shapes outside the device; what reaches into it is still drawn to its edge.
TEST_F(GuiTest, PainterDrawsWhatReachesIntoTheCanvas) {
    struct Case {
        const char* name;
        std::function<void(kelvara::Painter&)> draw;
        wxPoint inked;  // a pixel the shape covers
    };
    const Case cases[] = {
        {"line from far left", [](kelvara::Painter& p) { p.line(-2000000000, 20, 10, 20); }, {0, 20}},
        {"line from far right and below", [](kelvara::Painter& p) { p.line(39, 39, 2000000000, 39); }, {39, 39}},
        {"rectangle over the top-left corner", [](kelvara::Painter& p) { p.rectangle(-30, -30, 35, 35); }, {2, 2}},
        {"rectangle of negative size", [](kelvara::Painter& p) { p.rectangle(45, 20, -10, 5); }, {37, 22}},
        {"circle centred outside", [](kelvara::Painter& p) { p.circle(-4, 10, 8); }, {1, 10}},
        {"wide pen beside the edge", [](kelvara::Painter& p) {
             p.setPen({0, 0, 0}, 6);
             p.line(-2, 0, -2, 39);
         }, {0, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wxBitmap bmp(40, 40);
        {
            wxMemoryDC dc(bmp);
            dc.SetBackground(*wxWHITE_BRUSH);
            dc.Clear();
            dc.SetBrush(*wxBLACK_BRUSH);
            dc.SetPen(*wxBLACK_PEN);
            WxPainter painter(dc);
            painter.setPen({0, 0, 0}, 1);
            painter.setBrush({0, 0, 0});
            c.draw(painter);
        }
        wxImage img = bmp.ConvertToImage();
        EXPECT_LT(img.GetRed(c.inked.x, c.inked.y), 128) << "at " << c.inked.x << "," << c.inked.y;
    }
}

namespace {
void liveRoutingOn(GuiTest& t) {
    wxMenuItem* live = t.frame->GetMenuBar()->FindItem(GUIFrame::idMenuLiveRouting);
    live->Check(true);
    wxCommandEvent on(wxEVT_MENU, GUIFrame::idMenuLiveRouting);
    on.SetInt(1);
    t.frame->ProcessWindowEvent(on);
    ASSERT_TRUE(t.panel->liveRouting);
}
}  // namespace

// The first live-routed drag on a graph Heuristic 3 has not routed does not route inside the
// mouse handler: the handler only moves the vertex, and the routing comes next as a run with its
// progress window ("Heuristika 3") and cancel; then the drag re-routes as it goes, all one step.
TEST_F(GuiTest, FirstLiveDragRoutesAsARunAfterTheMouseHandler) {
    liveDragLayout(*this);
    const std::string before = snapshot(*g());
    liveRoutingOn(*this);
    panel->progressDelayMs = 0;
    int shown = 0;
    RunProgress::shownHook() = [&](RunProgress& w) {
        ++shown;
        EXPECT_EQ(w.GetTitle(), "Heuristika 3");
        EXPECT_TRUE(panel->Running());
    };
    setMode(Graph::edit);
    mouse(wxEVT_RIGHT_DOWN, 200, 120);
    mouse(wxEVT_MOTION, 200, 110);
    EXPECT_EQ(g()->routedBy, 0);  // the handler has returned without routing
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(g()->centre(g()->nodes.at(2).get()), kelvara::Point(2000, 1100));
    wxTheApp->Yield(true);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(g()->routedBy, 3);
    EXPECT_EQ(g()->centre(g()->nodes.at(2).get()), kelvara::Point(2000, 1100));
    for (int y = 100; y >= 40; y -= 10) {
        mouse(wxEVT_MOTION, 200, y);
        wxTheApp->Yield(true);
        EXPECT_EQ(ComputeMetrics(*g()).violations, 0) << "at y " << y;
    }
    mouse(wxEVT_RIGHT_UP, 200, 40);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(g()->centre(g()->nodes.at(2).get()), kelvara::Point(2000, 400));
    EXPECT_NE(g()->pomocnyvypis.find("Heuristika 3 trvala "), std::string::npos);
    EXPECT_EQ(frame->GetMenuBar()->FindItem(wxID_UNDO)->GetItemLabelText(), "Undo Move");
    menu(wxID_UNDO);
    EXPECT_EQ(snapshot(*g()), before);
}

// Cancelling that run leaves the routes as they were and the drag goes on moving only, without
// asking again; a release while the run works ends the drag once the run is done.
TEST_F(GuiTest, FirstLiveDragRunCancelledOrReleasedMidway) {
    liveDragLayout(*this);
    const std::string before = snapshot(*g());
    liveRoutingOn(*this);
    panel->progressDelayMs = 0;
    int shown = 0;
    RunProgress::shownHook() = [&](RunProgress& w) {
        ++shown;
        wxCommandEvent press(wxEVT_BUTTON, wxID_CANCEL);
        press.SetEventObject(w.cancel);
        w.cancel->ProcessWindowEvent(press);
    };
    dragC(*this, [] {});
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(g()->routedBy, 0);
    EXPECT_EQ(g()->centre(g()->nodes.at(2).get()), kelvara::Point(2000, 400));
    EXPECT_EQ(ComputeMetrics(*g()).violations, 2);  // moved only, as without live routing
    menu(wxID_UNDO);
    EXPECT_EQ(snapshot(*g()), before);

    RunProgress::shownHook() = [&](RunProgress&) { ++shown; };
    panel->buttonHeld = [] { return false; };  // the user let go while the run worked
    mouse(wxEVT_RIGHT_DOWN, 200, 120);
    mouse(wxEVT_MOTION, 200, 80);
    wxTheApp->Yield(true);
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(g()->routedBy, 3);
    EXPECT_FALSE(panel->holding);
    mouse(wxEVT_MOTION, 200, 60);  // no button held: nothing follows the pointer
    EXPECT_EQ(g()->centre(g()->nodes.at(2).get()), kelvara::Point(2000, 800));
    EXPECT_EQ(frame->GetMenuBar()->FindItem(wxID_UNDO)->GetItemLabelText(), "Undo Move");
    menu(wxID_UNDO);
    EXPECT_EQ(snapshot(*g()), before);

    // A drag released before the run came: the move is one step, the routing that follows another.
    mouse(wxEVT_RIGHT_DOWN, 200, 120);
    mouse(wxEVT_MOTION, 200, 80);
    mouse(wxEVT_RIGHT_UP, 200, 80);
    EXPECT_EQ(g()->routedBy, 0);
    wxTheApp->Yield(true);
    EXPECT_EQ(shown, 3);
    EXPECT_EQ(g()->routedBy, 3);
    EXPECT_EQ(frame->GetMenuBar()->FindItem(wxID_UNDO)->GetItemLabelText(), "Undo Heuristika 3");
    menu(wxID_UNDO);
    EXPECT_EQ(frame->GetMenuBar()->FindItem(wxID_UNDO)->GetItemLabelText(), "Undo Move");
    menu(wxID_UNDO);
    EXPECT_EQ(snapshot(*g()), before);
}

// Several vertices: a rubber band selects those wholly inside it, Shift+click adds one; dragging
// one of them moves them all, with live routing too; Delete removes them all; each is one step.
// A plain press afterwards brings the single-vertex behaviour back.
TEST_F(GuiTest, RubberBandSelectDragDeleteAndUndo) {
    const wxPoint at[] = {{60, 100}, {130, 100}, {300, 300}, {400, 120}};
    for (const wxPoint& p : at) leftClick(p.x, p.y);
    mouse(wxEVT_LEFT_DOWN, 60, 100);
    mouse(wxEVT_LEFT_UP, 300, 300);
    mouse(wxEVT_LEFT_DOWN, 130, 100);
    mouse(wxEVT_LEFT_UP, 400, 120);
    const std::string before = snapshot(*g());
    setMode(Graph::edit);
    mouse(wxEVT_LEFT_DOWN, 30, 70);  // empty canvas
    mouse(wxEVT_MOTION, 100, 120);
    panel->Update();
    wxTheApp->Yield(true);
    const wxImage band = grab(panel);
    EXPECT_EQ(band.GetBlue(65, 70), 255);  // the band's top edge, drawn as it is pulled
    EXPECT_LT(band.GetRed(65, 70), 128);
    mouse(wxEVT_MOTION, 170, 130);
    mouse(wxEVT_LEFT_UP, 170, 130);
    ASSERT_EQ(g()->SelectedVertices().size(), 2u);
    EXPECT_TRUE(g()->isInSelection(g()->nodes.at(0).get()));
    EXPECT_TRUE(g()->isInSelection(g()->nodes.at(1).get()));
    EXPECT_EQ(snapshot(*g()), before);  // selecting is no change

    mouse(wxEVT_RIGHT_DOWN, 130, 100);  // carries vertex 1, and vertex 0 with it
    mouse(wxEVT_MOTION, 140, 130);
    mouse(wxEVT_MOTION, 150, 160);
    mouse(wxEVT_RIGHT_UP, 150, 160);
    EXPECT_EQ(g()->centre(g()->nodes.at(1).get()), kelvara::Point(1500, 1600));
    EXPECT_EQ(g()->centre(g()->nodes.at(0).get()), kelvara::Point(800, 1600));
    EXPECT_EQ(g()->centre(g()->nodes.at(2).get()), kelvara::Point(3000, 3000));
    EXPECT_EQ(g()->edges.at(0)->points.back().point, kelvara::Point(800, 1600));  // edges end at their first vertex
    EXPECT_EQ(frame->GetMenuBar()->FindItem(wxID_UNDO)->GetItemLabelText(), "Undo Move");
    const std::string moved = snapshot(*g());
    menu(wxID_UNDO);
    EXPECT_EQ(snapshot(*g()), before);
    menu(wxID_REDO);
    EXPECT_EQ(snapshot(*g()), moved);

    // With live routing the edges of all the carried vertices follow.
    liveRoutingOn(*this);
    click(panel->Button2);  // some routes to begin with; the drag's run replaces them
    g()->SelectInRect(kelvara::Point(0, 0), kelvara::Point(200, 200), false);
    ASSERT_EQ(g()->SelectedVertices().size(), 2u);
    const std::string routedBefore = snapshot(*g());
    mouse(wxEVT_RIGHT_DOWN, 80, 160);
    mouse(wxEVT_MOTION, 80, 200);
    wxTheApp->Yield(true);
    mouse(wxEVT_MOTION, 80, 250);
    mouse(wxEVT_RIGHT_UP, 80, 250);
    EXPECT_EQ(g()->routedBy, 3);
    EXPECT_EQ(g()->centre(g()->nodes.at(1).get()), kelvara::Point(1500, 2500));
    EXPECT_EQ(g()->edges.at(0)->points.back().point, kelvara::Point(800, 2500));
    EXPECT_EQ(g()->edges.at(1)->points.back().point, kelvara::Point(1500, 2500));
    EXPECT_EQ(ComputeMetrics(*g()).violations, 0);
    menu(wxID_UNDO);
    EXPECT_EQ(snapshot(*g()), routedBefore);

    // Shift+click adds vertex 3; Delete removes all three with their edges, as one step.
    mouse(wxEVT_LEFT_DOWN, 400, 120, true);
    mouse(wxEVT_LEFT_UP, 400, 120, true);
    EXPECT_EQ(g()->SelectedVertices().size(), 3u);
    g()->pomocnyvypis.clear();  // the Delete button empties the log, outside the step
    const std::string three = snapshot(*g());
    click(panel->Button3);
    EXPECT_EQ(g()->nodes.size(), 1u);
    EXPECT_TRUE(g()->edges.empty());
    EXPECT_EQ(frame->GetMenuBar()->FindItem(wxID_UNDO)->GetItemLabelText(), "Undo Delete Vertices");
    menu(wxID_UNDO);
    EXPECT_EQ(snapshot(*g()), three);
    EXPECT_EQ(g()->nodes.size(), 4u);

    // A plain left press picks one vertex again: a drag moves it alone, Delete removes it alone.
    mouse(wxEVT_LEFT_DOWN, 300, 300);
    mouse(wxEVT_LEFT_UP, 300, 300);
    EXPECT_EQ(g()->SelectedVertices().size(), 1u);
    click(panel->Button3);
    EXPECT_EQ(g()->nodes.size(), 3u);
    EXPECT_EQ(frame->GetMenuBar()->FindItem(wxID_UNDO)->GetItemLabelText(), "Undo Delete Vertex");
}

namespace {
// A yEd file of `cols` x `rows` labelled boxes 120 x 40 pixels, from (x0, y0) in steps of
// (dx, dy) pixels, each joined to its right neighbour.
std::string yedGrid(int cols, int rows, int x0, int y0, int dx, int dy) {
    std::string s =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<graphml xmlns=\"http://graphml.graphdrawing.org/xmlns\" xmlns:y=\"http://www.yworks.com/xml/graphml\">\n"
        "<key for=\"node\" id=\"d5\" yfiles.type=\"nodegraphics\"/>\n<key for=\"edge\" id=\"d9\" yfiles.type=\"edgegraphics\"/>\n"
        "<graph edgedefault=\"directed\" id=\"G\">\n";
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            s += "<node id=\"n" + std::to_string(r * cols + c) + "\"><data key=\"d5\"><y:ShapeNode><y:Geometry height=\"40.0\" "
                 "width=\"120.0\" x=\"" + std::to_string(x0 + c * dx) + ".0\" y=\"" + std::to_string(y0 + r * dy) +
                 ".0\"/><y:NodeLabel>Stav " + std::to_string(r * cols + c) + "</y:NodeLabel></y:ShapeNode></data></node>\n";
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c + 1 < cols; ++c)
            s += "<edge source=\"n" + std::to_string(r * cols + c) + "\" target=\"n" + std::to_string(r * cols + c + 1) + "\"/>\n";
    return s + "</graph>\n</graphml>\n";
}

struct TempText {
    std::string path;
    TempText(const std::string& text, const char* suffix) {
        char p[64];
        std::snprintf(p, sizeof p, "/tmp/kelvara-gui-XXXXXX%s", suffix);
        const int fd = mkstemps(p, static_cast<int>(std::strlen(suffix)));
        EXPECT_GE(fd, 0);
        EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        close(fd);
        path = p;
    }
    ~TempText() { std::remove(path.c_str()); }
};

// The vertices' box on the screen, in window pixels.
wxRect screenBox(const Graph& g) {
    const kelvara::Sett& s = g.settings;
    long long x0 = LLONG_MAX, y0 = LLONG_MAX, x1 = LLONG_MIN, y1 = LLONG_MIN;
    for (const auto& kv : g.nodes) {
        const kelvara::Node* n = kv.second.get();
        x0 = std::min<long long>(x0, static_cast<long long>(n->x * s.zoom / 10 - s.posunx));
        y0 = std::min<long long>(y0, static_cast<long long>(n->y * s.zoom / 10 - s.posuny));
        x1 = std::max<long long>(x1, static_cast<long long>((n->x + g.widthOf(n)) * s.zoom / 10 - s.posunx));
        y1 = std::max<long long>(y1, static_cast<long long>((n->y + g.heightOf(n)) * s.zoom / 10 - s.posuny));
    }
    return wxRect(wxPoint(static_cast<int>(x0), static_cast<int>(y0)), wxPoint(static_cast<int>(x1), static_cast<int>(y1)));
}

bool yellow(const wxImage& img, int x, int y) {
    return img.GetRed(x, y) > 200 && img.GetGreen(x, y) > 200 && img.GetBlue(x, y) < 60;
}
}  // namespace

// A yEd diagram left of and above the origin opens whole in the window, below the controls, and
// once zoomed in every vertex can be brought into view with the scroll bars.
TEST_F(GuiTest, LabelledFileWithNegativeCoordinatesOpensFitted) {
    TempText file(yedGrid(6, 4, -1500, -900, 450, 420), ".graphml");
    nextFile = wxString::FromUTF8(file.path);
    menu(GUIFrame::idMenuOpenGraph);
    ASSERT_EQ(g()->nodes.size(), 24u);
    ASSERT_LT(g()->nodes.at(0)->x, 0);
    int cw, ch;
    panel->GetClientSize(&cw, &ch);
    const int band = panel->Band();
    const wxRect canvas(0, band, cw - 20, ch - 20 - band);  // below the band, beside the scroll bars
    const wxRect box = screenBox(*g());
    EXPECT_LT(g()->settings.zoom, 1.0f);
    EXPECT_TRUE(canvas.Contains(box)) << "box " << box.x << "," << box.y << " " << box.width << "x" << box.height;
    EXPECT_GE(std::max(box.width * 100 / canvas.width, box.height * 100 / canvas.height), 80);
    EXPECT_EQ(frame->GetTitle(), "Kelvara - " + wxFileName(nextFile).GetFullName());
    panel->Refresh();
    panel->Update();
    wxTheApp->Yield(true);
    const wxImage img = grab(panel);
    const wxPoint c0 = wxPoint(box.x + 2, box.y + 2);  // inside vertex 0
    EXPECT_TRUE(yellow(img, c0.x + 3, c0.y + 3));
    saveScreenshot(frame, "negative-fitted.png");

    // Zoomed in on the middle: the drawing's far corners lie outside the window, and each vertex
    // comes into view at some thumb of each bar; nothing is painted under the controls meanwhile.
    panel->ZoomAround(wxPoint(cw / 2, ch / 2), 1.5f);
    ASSERT_GT(panel->ScrollBar1->GetRange(), 20);
    ASSERT_GT(panel->ScrollBar2->GetRange(), 20);
    auto offsets = [&](wxScrollBar* bar, int id, bool horizontal) {
        std::vector<int> seen;
        for (int t = 0; t + bar->GetThumbSize() <= bar->GetRange(); ++t) {
            bar->SetThumbPosition(t);
            wxScrollEvent s(wxEVT_SCROLL_THUMBTRACK, id, t);
            s.SetEventObject(bar);
            bar->ProcessWindowEvent(s);
            seen.push_back(horizontal ? g()->settings.posunx : g()->settings.posuny);
        }
        return seen;
    };
    const std::vector<int> xs = offsets(panel->ScrollBar1, NewPanel::ID_SCROLLBAR1, true);
    const std::vector<int> ys = offsets(panel->ScrollBar2, NewPanel::ID_SCROLLBAR2, false);
    const float z = g()->settings.zoom;
    for (const auto& kv : g()->nodes) {
        const kelvara::Point c = g()->centre(kv.second.get());
        const bool xIn = std::any_of(xs.begin(), xs.end(), [&](int o) {
            const int x = static_cast<int>(c.x * z / 10 - o);
            return x >= 0 && x < canvas.GetRight();
        });
        const bool yIn = std::any_of(ys.begin(), ys.end(), [&](int o) {
            const int y = static_cast<int>(c.y * z / 10 - o);
            return y >= band && y < canvas.GetBottom();
        });
        EXPECT_TRUE(xIn && yIn) << "vertex " << kv.first << " cannot be scrolled into view";
    }
    // The top row half under the band: its upper half is not painted there.
    const kelvara::Node* top = g()->nodes.at(0).get();
    g()->settings.posuny = static_cast<int>((top->y + g()->heightOf(top) / 2) * z / 10) - band;
    g()->settings.posunx = static_cast<int>(top->x * z / 10) - 10;
    panel->Refresh();
    panel->Update();
    wxTheApp->Yield(true);
    const wxImage under = grab(panel);
    int inBand = 0, below = 0;
    for (int x = 0; x < 580; ++x) {
        for (int y = 0; y < band; ++y) inBand += yellow(under, x, y);
        for (int y = band; y < band + 10; ++y) below += yellow(under, x, y);
    }
    EXPECT_EQ(inBand, 0);
    EXPECT_GT(below, 100);

    // A click in the band, beside the controls, adds nothing there.
    leftClick(590, band / 2);
    EXPECT_EQ(g()->nodes.size(), 24u);
    leftClick(590, band + 40);
    EXPECT_EQ(g()->nodes.size(), 25u);
    menu(wxID_UNDO);

    // View → Fit brings the whole drawing back.
    menu(GUIFrame::idMenuFit);
    EXPECT_TRUE(canvas.Contains(screenBox(*g())));
    EXPECT_TRUE(panel->ShowsWholeDrawing());
}

// A graph whose saved view shows it all keeps that view; drawing in the program never refits.
TEST_F(GuiTest, OpeningKeepsAViewThatShowsTheWholeDrawing) {
    leftClick(100, 100);
    leftClick(300, 200);
    const kelvara::Sett before = g()->settings;
    TempGraphFile file(*g());
    nextFile = file.path;
    answers = {wxID_NO};
    menu(GUIFrame::idMenuOpenGraph);
    EXPECT_EQ(g()->settings.zoom, before.zoom);
    EXPECT_EQ(g()->settings.posunx, before.posunx);
    EXPECT_EQ(g()->settings.posuny, before.posuny);
    leftClick(2000, 100);  // beyond the window: no fit while drawing
    EXPECT_EQ(g()->settings.zoom, before.zoom);
}

// The real "Save the changes?" dialog, answered through the toolkit's modal dialog hook:
// Cancel keeps the window and the graph, Save writes the graph first, Discard lets it go.
TEST_F(GuiTest, RealSavePromptTakesItsThreeAnswers) {
    ui::askSaveHook().swap(defaultAskSave);
    struct Restore {
        ~Restore() { ui::askSaveHook().swap(defaultAskSave); }
    } restore;
    int answer = wxID_CANCEL, shown = 0;
    otherDialogAction = [&](wxDialog* d) {
        auto* m = dynamic_cast<wxMessageDialog*>(d);
        EXPECT_NE(m, nullptr) << d->GetTitle();
        if (!m) return static_cast<int>(wxID_CANCEL);
        EXPECT_EQ(m->GetMessage(), "The graph has changed. Save the changes?");
        EXPECT_TRUE(m->GetYesLabel().Contains("Save")) << m->GetYesLabel();  // "_Save" with GTK's mnemonic
        EXPECT_TRUE(m->GetNoLabel().Contains("Discard")) << m->GetNoLabel();
        ++shown;
        return answer;
    };
    leftClick(50, 40);
    answer = wxID_CANCEL;
    EXPECT_FALSE(frame->Close());
    EXPECT_FALSE(wxPendingDelete.Member(frame));
    EXPECT_EQ(g()->nodes.size(), 1u);

    char path[] = "/tmp/kelvara-prompt-XXXXXX";
    close(mkstemp(path));
    answer = wxID_YES;  // saved to the chosen file, then the same file opens
    nextFile = path;
    menu(GUIFrame::idMenuOpenGraph);
    EXPECT_EQ(kelvara::LoadGraphFile(path)->nodes.size(), 1u);
    EXPECT_FALSE(panel->history.IsDirty());
    std::remove(path);

    leftClick(150, 40);
    answer = wxID_NO;
    EXPECT_TRUE(frame->Close());
    EXPECT_TRUE(wxPendingDelete.Member(frame));
    EXPECT_EQ(shown, 3);
}

// Ctrl+wheel zooms around the pointer (also below 1), the wheel scrolls, Shift+wheel scrolls
// sideways and the middle button drags the view; "+" and "-" keep their steps.
TEST_F(GuiTest, WheelZoomsAroundThePointerScrollsAndTheMiddleButtonPans) {
    leftClick(300, 200);
    const kelvara::Point centre = g()->centre(g()->nodes.at(0).get());
    auto wheel = [&](int x, int y, int rotation, bool ctrl, bool shift) {
        wxMouseEvent e(wxEVT_MOUSEWHEEL);
        e.SetPosition(wxPoint(x, y));
        e.m_wheelRotation = rotation;
        e.m_wheelDelta = 120;
        e.m_wheelAxis = wxMOUSE_WHEEL_VERTICAL;
        e.SetControlDown(ctrl);
        e.SetShiftDown(shift);
        e.SetEventObject(panel);
        panel->ProcessWindowEvent(e);
    };
    auto onScreen = [&](kelvara::Point m) { return screenOf(*g(), m); };
    wheel(300, 200, 120, true, false);
    EXPECT_FLOAT_EQ(g()->settings.zoom, 1.2f);
    wxPoint p = onScreen(centre);
    EXPECT_NEAR(p.x, 300, 1);
    EXPECT_NEAR(p.y, 200, 1);
    wheel(120, 330, 240, true, false);  // elsewhere: the model point under the pointer stays
    p = onScreen(centre);
    EXPECT_NEAR(p.x, 120 + (300 - 120) * 1.44, 2);
    EXPECT_NEAR(p.y, 330 + (200 - 330) * 1.44, 2);
    wheel(300, 200, -720, true, false);  // six notches out: below 1
    EXPECT_LT(g()->settings.zoom, 1.0f);
    wheel(300, 200, 720, true, false);
    EXPECT_NEAR(g()->settings.zoom, 1.728f, 0.001f);

    const int x0 = g()->settings.posunx, y0 = g()->settings.posuny;
    wheel(300, 200, -120, false, false);  // down
    EXPECT_EQ(g()->settings.posuny, y0 + 48);
    EXPECT_EQ(g()->settings.posunx, x0);
    wheel(300, 200, -120, false, true);  // sideways
    EXPECT_EQ(g()->settings.posunx, x0 + 48);

    mouse(wxEVT_MIDDLE_DOWN, 200, 200);
    mouse(wxEVT_MOTION, 150, 170);
    EXPECT_EQ(g()->settings.posunx, x0 + 48 + 50);
    EXPECT_EQ(g()->settings.posuny, y0 + 48 + 30);
    mouse(wxEVT_MIDDLE_UP, 150, 170);
    EXPECT_EQ(g()->nodes.size(), 1u);  // panning edits nothing
    EXPECT_EQ(g()->centre(g()->nodes.at(0).get()), centre);

    // "-" above 1 steps by zfactor down to exactly 1; below 1 it divides by 1 + zfactor.
    g()->settings.zoom = 1.4f;
    click(panel->Button8);
    click(panel->Button8);
    EXPECT_EQ(g()->settings.zoom, 1.0f);
    EXPECT_EQ(g()->settings.posunx, 0);
    click(panel->Button8);
    EXPECT_FLOAT_EQ(g()->settings.zoom, 1.0f / 1.2f);
    click(panel->Button7);
    EXPECT_FLOAT_EQ(g()->settings.zoom, 1.0f / 1.2f + 0.2f);
}

// The Delete key deletes as the button does; "Heuristika 3" runs Heuristic 3; unchecking
// "Zhluky" takes the clusters off the screen at once.
TEST_F(GuiTest, DeleteKeyHeuristic3ButtonAndClustersRepaint) {
    leftClick(50, 40);
    leftClick(250, 40);
    setMode(Graph::edit);
    leftClick(250, 40);
    ASSERT_TRUE(g()->isSelectedV());
    wxKeyEvent del(wxEVT_CHAR_HOOK);
    del.m_keyCode = WXK_DELETE;
    del.SetEventObject(panel);
    frame->ProcessWindowEvent(del);
    EXPECT_EQ(g()->nodes.size(), 1u);
    EXPECT_EQ(frame->GetMenuBar()->FindItem(wxID_UNDO)->GetItemLabelText(), "Undo Delete Vertex");

    nextFile = wxString(KELVARA_TEST_DATA) + "/valid/clustered.json";
    answers = {wxID_NO};
    menu(GUIFrame::idMenuOpenGraph);
    click(panel->Button4);
    EXPECT_EQ(g()->routedBy, 3);
    EXPECT_EQ(frame->GetMenuBar()->FindItem(wxID_UNDO)->GetItemLabelText(), "Undo Heuristika 3");
    ASSERT_FALSE(g()->zhluks.empty());
    auto blackPixels = [&] {
        for (int i = 0; i < 10; ++i) {
            wxTheApp->Yield(true);
            wxMilliSleep(5);
        }
        const wxImage img = grab(panel);
        int n = 0;
        for (int x = 0; x < img.GetWidth() - 20; ++x)
            for (int y = panel->Band(); y < img.GetHeight() - 20; ++y) n += img.GetRed(x, y) == 0 && img.GetGreen(x, y) == 0;
        return n;
    };
    panel->Refresh();
    panel->Update();
    const int with = blackPixels();
    toggle(panel->CheckBox2);  // no explicit repaint here: the box asks for it
    EXPECT_LT(blackPixels(), with);
}

// The title names the file, the choosers start in its folder, a dropped file opens, the file
// goes to Recent files, and the status bar shows the graph's size and the last run.
TEST_F(GuiTest, FileNameFolderDropRecentFilesAndStatusBar) {
    EXPECT_EQ(frame->GetTitle(), "Kelvara");
    const wxString path = wxString(KELVARA_TEST_DATA) + "/valid/clustered.json";
    auto* target = dynamic_cast<wxFileDropTarget*>(panel->GetDropTarget());
    ASSERT_NE(target, nullptr);
    wxArrayString files;
    files.push_back(path);
    EXPECT_TRUE(target->OnDropFiles(10, 10, files));
    EXPECT_EQ(g()->nodes.size(), 6u);
    EXPECT_EQ(frame->GetTitle(), "Kelvara - clustered.json");
    EXPECT_EQ(frame->currentFile, path);
    ASSERT_EQ(frame->recentFiles.GetCount(), 1u);
    EXPECT_EQ(frame->recentFiles.GetHistoryFile(0), wxFileName(path).GetAbsolutePath());

    nextFile.clear();  // cancelled: only where the chooser started counts
    menu(GUIFrame::idMenuSaveGraph);
    menu(GUIFrame::idMenuExportPng);
    menu(GUIFrame::idMenuOpenGraph);
    menu(GUIFrame::idMenuSave);
    ASSERT_EQ(chooserFolders.size(), 4u);
    for (const wxString& f : chooserFolders) EXPECT_EQ(f, wxFileName(path).GetPath());

    panel->SetGraph(std::make_unique<Graph>());
    menu(wxID_FILE1);  // Recent files: the first entry
    EXPECT_EQ(g()->nodes.size(), 6u);

    click(panel->Button5);
    wxTheApp->ProcessIdle();
    const wxString status = frame->GetStatusBar()->GetStatusText(1);
    EXPECT_TRUE(status.StartsWith(wxString::Format("Vrcholy: 6, hrany: %zu", g()->edges.size()))) << status;
    EXPECT_NE(status.find("Heuristika 2: "), wxString::npos) << status;
    EXPECT_NE(status.find(wxString::Format("kvalita %.3f", static_cast<double>(g()->Quality()))), wxString::npos) << status;
}

// The log and the warnings show in a scrollable box sized to the text within the screen.
TEST_F(GuiTest, LongTextBoxFitsOnTheScreen) {
    wxString longText;
    for (int i = 0; i < 400; ++i)
        longText += wxString::Format("Hrana %d-%d ", i, i + 1) + ui::U("nem\xC3\xA1 \xC4\x8Dist\xC3\xBA cestu.\n");
    const wxRect screen = wxDisplay(0u).GetClientArea();
    int seen = 0;
    otherDialogAction = [&](wxDialog* d) {
        ++seen;
        const wxSize size = d->GetSize();
        EXPECT_LE(size.y, screen.height);
        EXPECT_LE(size.x, screen.width);
        EXPECT_GT(size.y, screen.height / 2);  // a long text takes the room there is
        bool multiLine = false;
        for (wxWindow* w : d->GetChildren())
            if (auto* t = dynamic_cast<wxTextCtrl*>(w)) multiLine = t->IsMultiLine();
        EXPECT_TRUE(multiLine);
        return wxID_OK;
    };
    defaultTextBox(longText, "Chyba", nullptr);
    otherDialogAction = [&](wxDialog* d) {
        ++seen;
        EXPECT_LT(d->GetSize().y, screen.height / 2);  // a short one a small box
        return wxID_OK;
    };
    defaultTextBox(ui::U("Heuristika 1 trvala 0.1 sek\xC3\xBAnd."), "Zaznamy", nullptr);
    EXPECT_EQ(seen, 2);
}

// The vertex dialog shows and reads sizes in canvas pixels, as the status bar counts them.
TEST_F(GuiTest, VertexDialogSizesInPixels) {
    ui::VertexFields f{"A", 300, 455};
    otherDialogAction = [&](wxDialog* d) {
        std::vector<wxTextCtrl*> boxes;
        for (wxWindow* w : d->GetChildren())
            if (auto* t = dynamic_cast<wxTextCtrl*>(w)) boxes.push_back(t);
        EXPECT_EQ(boxes.size(), 3u);
        if (boxes.size() != 3) return static_cast<int>(wxID_CANCEL);
        EXPECT_EQ(boxes[1]->GetValue(), "30");
        EXPECT_EQ(boxes[2]->GetValue(), "45.5");
        boxes[1]->SetValue("80");
        boxes[2]->SetValue("abc");  // not a number: the height stays
        return static_cast<int>(wxID_OK);
    };
    ASSERT_TRUE(defaultEditVertex(frame, f));
    EXPECT_EQ(f.width, 800);
    EXPECT_EQ(f.height, 455);
}
