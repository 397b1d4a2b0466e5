/*
 * Paints the fixed picture of the main screen, defines the card form on top of it, and refreshes
 * the parts that change: tag mark, mode title, prompt and clock. The form's fields are bound to
 * the members of CurrentCard, so showing a card means filling that record and then displaying the
 * fields. DefineForms must therefore run before a card is shown.
 */
#include "app/card_screen.h"

#include <string>

#include "app/application.h"

namespace qb {
namespace {

struct Label {
  int x, y;
  const char* text;
};

// Each label ends just before its field in DefineForms, so the two must move together: "State:"
// fills columns 44 to 49 and its field starts at 50.
constexpr Label kLabels[] = {
    {11, 9, "First Name:"}, {50, 9, "Phone:"},       {50, 10, "Code :"},      {11, 10, "Last Name :"},
    {11, 11, "Company   :"}, {11, 13, "Address   :"}, {11, 14, "Address   :"}, {11, 15, "City      :"},
    {44, 15, "State:"},      {56, 15, "Zip:"},        {11, 17, "Notes     :"},
};

constexpr const char* kMenuBarImage = "  Utilities     Search       Add          Edit         Delete        Print ";
constexpr const char* kHelpLine = "[F1=Help]  [F5=Note Pad]  [Ctrl+Q=Quit]";
constexpr const char* kBanner = "QUILLONDERBROOK v2.0  by  Mizzet Software";

}  // namespace

void CardScreen::DrawMainScreen() {
  ScreenKit& kit = app_.kit;
  const ColourScheme& s = app_.scheme();
  kit.ClearScreen();
  kit.FillArea(1, 5, 80, 25, s.ListingBack, s.ListingBack, 177);
  kit.ClearArea(1, 1, 80, 1, s.TitleText, s.TitleBack);
  kit.PutText(1, 1, s.TitleText, s.TitleBack, app_.util.DateLineText());
  kit.OpenWindow(9, 7, 71, 21, s.FrameColour, s.CardBack, 7);
  // PutTextDefault takes no colours, so these must be set before the labels are drawn. The labels
  // also have to follow OpenWindow, which would cover them.
  kit.SetDefaultColours(s.CardText, s.CardBack);
  kit.PutCentred(25, s.TitleText, s.TitleBack, kBanner);
  kit.DrawFrame(1, 2, 80, 4, s.FrameColour, s.TitleBack, 2);
  kit.PutText(2, 3, s.TitleText, s.TitleBack, kMenuBarImage);
  for (const Label& l : kLabels) kit.PutTextDefault(l.x, l.y, l.text);
  kit.PutCentred(23, s.ListingText, s.ListingBack, kHelpLine);
}

// Sets options and colours but creates no fields, so it can run again by itself when the colour
// scheme changes.
void CardScreen::ApplyFormSettings() {
  FormEngine& f = app_.forms;
  const ColourScheme& s = app_.scheme();
  f.Set_Field_Options(FormEngine::kBlankAllowed | FormEngine::kAdvanceWhenFull);
  if (app_.kit.IsColourScreen())
    f.Set_Field_Colours(s.CardText, 7, s.ListingText, s.ListingBack, s.MessageText, s.MessageBack);
  else
    f.Set_Field_Colours(s.ListingText, s.ListingBack, s.TitleText, s.TitleBack, s.MessageText, s.MessageBack);
  f.Allow_Escape(true);
}

// The fields refer to CurrentCard itself, not to a copy, so that object must stay in place until
// ReleaseForms. The number given to Create_Fields has to match the fields added below.
void CardScreen::DefineForms() {
  FormEngine& f = app_.forms;
  CardRecord& c = app_.state.CurrentCard;
  f.Create_Tables(2);
  f.Activate_Table(1);
  f.Create_Fields(13);
  ApplyFormSettings();
  const std::string name25(25, '!'), text35(35, '!'), text20(20, '!'), text47(47, '!');
  // Each field placed (ID, up, down, previous, next, column, line), then bound to its member.
  auto field = [&f](int id, int up, int down, int previous, int next, int x, int y, auto& member,
                    std::string_view picture) {
    f.Add_Field(id, up, down, previous, next, x, y);
    f.String_Field(id, member, picture);
  };
  // Following the next IDs gives 1, 2, 3, 12, 13, 4 and on to 11, then 1 again: Phone and Code
  // come between Company and the first Address. A field put in between needs its neighbours' IDs
  // changed too.
  field(1, 11, 2, 11, 2, 23, 9, c.FirstName, name25);
  field(2, 1, 3, 1, 3, 23, 10, c.LastName, name25);
  field(3, 2, 12, 8, 12, 23, 11, c.Company, text35);
  field(4, 13, 5, 3, 5, 23, 13, c.Address1, text35);
  field(5, 4, 6, 4, 6, 23, 14, c.Address2, text35);
  field(6, 5, 7, 5, 7, 23, 15, c.City, text20);
  field(7, 6, 8, 6, 8, 50, 15, c.State, "!!");
  field(8, 7, 9, 7, 9, 60, 15, c.ZipCode, "#####-####");
  field(9, 8, 10, 8, 10, 23, 17, c.Note1, text47);
  field(10, 9, 11, 9, 11, 23, 18, c.Note2, text47);
  field(11, 10, 1, 10, 1, 23, 19, c.Note3, text47);
  field(12, 3, 13, 3, 13, 56, 9, c.Phone, "(***) ###-####");
  field(13, 12, 4, 12, 4, 56, 10, c.Code, "!");
}

void CardScreen::ReleaseForms() {
  app_.forms.Dispose_fields();
  app_.forms.Dispose_Tables();
}

void CardScreen::ShowTagMark() {
  const ColourScheme& s = app_.scheme();
  // Cleared first, so the mark of the card shown before does not stay on an untagged one.
  app_.kit.ClearArea(11, 20, 21, 20, s.FrameColour, s.CardBack);
  if (app_.state.CurrentCard.TagMark == 1) app_.kit.PutText(11, 20, s.CardText, s.CardBack, "* Tagged *");
}

// The idle hook keeps a reference to the application's Utilities and must not run once that object
// is gone. The colours are copied, so a new scheme needs another call.
void CardScreen::PlaceClock() {
  Utilities& u = app_.util;
  u.ClockColumn = 68;
  u.ClockLine = 1;
  u.ClockText = app_.scheme().TitleText;
  u.ClockBack = app_.scheme().TitleBack;
  app_.kit.SetIdleHook([&u] { u.ShowClock(); });
}

// Leaves CurrentRecord alone, so browse mode later returns to its own card. With r at 0,
// CurrentCard is shown as it stands.
void CardScreen::ShowCard(RecordNumber r) {
  if (r != 0) app_.cardfile.GetCard(r, app_.state.CurrentCard);
  ShowTagMark();
  app_.forms.Display_All_Fields();
}

// Wipes the record and the tag mark only; the fields on the screen keep their old text until the
// next Display_All_Fields.
void CardScreen::ClearCard() {
  app_.state.CurrentCard.Clear();
  ShowTagMark();
}

void CardScreen::ModeTitle(std::string_view title, bool listing_colours) {
  const ColourScheme& s = app_.scheme();
  int fg = listing_colours ? s.ListingText : s.ErrorText;
  int bg = listing_colours ? s.ListingBack : s.ErrorBack;
  app_.kit.ClearArea(10, 6, 70, 6, fg, bg);
  app_.kit.PutCentred(6, fg, bg, title);
}

void CardScreen::Prompt(std::string_view text) {
  app_.kit.PutCentred(6, app_.scheme().TitleText, app_.scheme().TitleBack, text);
}

}  // namespace qb
