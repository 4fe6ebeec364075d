// The desktop program under a real (virtual) display: events a user would cause, and what they change.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <unistd.h>
#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/modalhook.h>

#include "GUIFrame.h"
#include "NewPanel.h"
#include "SettingsDialog.h"
#include "vornApp.h"
#include "kelvara/graph_file.h"
#include "ui_hooks.h"

using kelvara::Graph;

namespace {

struct Message {
    wxString text, caption;
};
std::vector<Message> messages;
wxString nextFile;                                   // what the file chooser answers
std::function<int(SettingsDialog*)> settingsAction;  // what the user does in the settings dialog

// Any modal dialog other than one the test expects fails the test instead of blocking it.
class TestDialogHook : public wxModalDialogHook {
protected:
    int Enter(wxDialog* dialog) override {
        if (auto* s = dynamic_cast<SettingsDialog*>(dialog)) {
            if (settingsAction) return settingsAction(s);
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

struct GuiTest : ::testing::Test {
    GUIFrame* frame = nullptr;
    NewPanel* panel = nullptr;
    Graph* g() { return panel->graf; }
    void SetUp() override {
        messages.clear();
        nextFile.clear();
        settingsAction = nullptr;
        frame = new GUIFrame(nullptr, wxID_ANY, "ignored", wxDefaultPosition, wxSize(600, 500),
                             wxDEFAULT_FRAME_STYLE | wxTAB_TRAVERSAL);
        panel = frame->panel;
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
    void mouse(wxEventType type, int x, int y) {
        wxMouseEvent e(type);
        e.SetPosition(wxPoint(x, y));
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
    ASSERT_EQ(mb->GetMenuCount(), 2u);
    EXPECT_EQ(mb->GetMenuLabel(0), "&File");
    EXPECT_EQ(mb->GetMenuLabel(1), "&Help");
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
    EXPECT_EQ(panel->CheckBox3->GetLabel(), wxString::FromUTF8("Zjednodu\xC5\xA1"));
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
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, "Zaznamy");
    EXPECT_NE(messages[0].text.find(wxString::FromUTF8("sek\xC3\xBAnd")), wxString::npos);
    g()->settings.okno = true;
    g()->settings.maxkol = 1;
    click(panel->Button2);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1].caption, "Chyba");
    EXPECT_EQ(messages[1].text, wxString::FromUTF8("mnoho opakovan\xC3\xAD - nekorektn\xC3\xA9 usporiadanie."));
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
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, "Help");
    EXPECT_EQ(messages[0].text, "first line of help\nsecond, longer line\n");
    std::remove("Help.txt");
    ASSERT_EQ(chdir(old), 0);
    std::system((std::string("rm -rf ") + dir).c_str());

    menu(GUIFrame::idMenuAbout);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1].caption, "About");
    EXPECT_EQ(messages[1].text.rfind("Vitaje v programe Kelvara. \n\n ", 0), 0u);
    EXPECT_TRUE(messages[1].text.EndsWith("\n\n Verzia: 1.0  "));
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
    nextFile = wxString(KELVARA_TEST_DATA) + "/invalid/loop.json";
    menu(GUIFrame::idMenuOpenGraph);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].text.find("an edge must join two different vertices"), wxString::npos);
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
                 {GUIFrame::idMenuExportPdf, "Export P&DF\xE2\x80\xA6"}};
    for (const auto& it : items) {
        wxMenuItem* m = frame->GetMenuBar()->FindItem(it.id);
        ASSERT_NE(m, nullptr) << it.id;
        EXPECT_EQ(m->GetItemLabel(), ui::U(it.label));
    }
    nextFile = wxString(KELVARA_TEST_DATA) + "/dot/valid/loops_and_repeats.dot";
    menu(GUIFrame::idMenuOpenGraph);
    EXPECT_EQ(g()->nodes.size(), 3u);
    EXPECT_EQ(g()->edges.size(), 3u);
    ASSERT_EQ(messages.size(), 1u);  // the skipped loop and repeated edges, in one message
    EXPECT_EQ(messages[0].caption, "Open graph");
    EXPECT_EQ(messages[0].text.Freq('\n'), 3);
    EXPECT_NE(messages[0].text.find("edge 'p' - 'p': a loop, skipped"), wxString::npos);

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
    // The GraphML export opens again with the routes it wrote.
    const size_t bends = g()->edges.at(0)->points.size();
    nextFile = wxString(dir) + "/g.graphml";
    menu(GUIFrame::idMenuOpenGraph);
    EXPECT_EQ(g()->edges.at(0)->points.size(), bends);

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
    EXPECT_EQ(img.GetRed(315, 315), 255);
    EXPECT_EQ(img.GetBlue(315, 315), 0);
    EXPECT_EQ(img.GetRed(335, 35), 183);
    int black = 0;
    for (int x = 0; x < sz.x; ++x)
        for (int y = 30; y < sz.y - 20; ++y) black += img.GetRed(x, y) == 0 && img.GetGreen(x, y) == 0;
    EXPECT_GT(black, 500);  // edges (2 px wide) and cluster borders
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ui::messageHook() = [](const wxString& text, const wxString& caption, wxWindow*) {
        messages.push_back({text, caption});
    };
    ui::chooseFileHook() = [](wxWindow*, const wxString&, const wxString&, const wxString&, bool, wxFileDialog*) {
        return nextFile;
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
