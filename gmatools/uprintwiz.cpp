/*
 * Arranges gamut-mapping records as tiles on one sheet, renders that sheet as CIELAB bytes in a
 * 24-bit bitmap, and runs the wizard that sets it up and prints it. RunSampleWizard picks the file
 * name and the records, hands them to Start, and has the variants saved once the wizard ends with
 * mrOk. Start and SettingChange go through dcalc, which stores layout_; pPaint sketches that
 * layout and print passes it to BuildSampleSheet, so both show the same grid. Callbacks in the
 * link may be unset and are tested before use, but its Conversions must be there.
 */
#include "gmatools/uprintwiz.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "color/color_conversions.h"
#include "gmatools/image_preview.h"
#include "platform/core/errors.h"
#include "platform/fs/fs.h"
#include "platform/graphics/imagefile.h"

namespace zezivo {

namespace {

constexpr double kMmPerInch = 25.4;

// Rounds to a byte and clamps at both ends. The negated test also sends NaN to 0, which a plain v
// <= 0 would let through to the cast.
uint8_t Channel(double v) {
  if (!(v > 0)) return 0;
  if (v >= 255) return 255;
  return static_cast<uint8_t>(std::nearbyint(v));
}

std::string Mm(double mm) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f mm", mm);
  return buf;
}

}  // namespace

// ---------------------------------------------------------------- CIELAB encoding

std::array<uint8_t, 3> EncodeLab(const TVector3& lab) {
  // L* is stretched from 0..100 to the full byte, while a* and b* are shifted by 128. Lab 50, 0,
  // -20 gives 127.5, which rounds to 128, then 128 and 108. Values of a* or b* outside -128..127
  // are clamped.
  return {Channel(lab[0] * 255.0 / 100.0), Channel(lab[1] + 128), Channel(lab[2] + 128)};
}

// Gives the encoding as a colour for canvas fills, with L* in byte 0 as EncodeRgbPicture writes
// it. Swapping the arguments would make filled areas disagree with the encoded pictures drawn on
// them.
TColor EncodedLabColour(const TVector3& lab) {
  const std::array<uint8_t, 3> e = EncodeLab(lab);
  // Byte 0 of a pixel is its blue, byte 2 its red.
  return ColorFromRGB(e[2], e[1], e[0]);
}

// Turns a monitor picture into the sheet's encoding, pixel by pixel. The source needs at least
// three bytes per pixel, in the order blue, green, red; a fourth byte is skipped by stepping with
// bpp.
TBitmap EncodeRgbPicture(const TBitmap& picture, const ColourConversions& conversions) {
  TBitmap out(picture.Width(), picture.Height(), pf24bit);
  const int bpp = picture.BytesPerPixel();
  for (int y = 0; y < picture.Height(); ++y) {
    const uint8_t* s = picture.ScanLine(y);
    uint8_t* d = out.ScanLine(y);
    for (int x = 0; x < picture.Width(); ++x, s += bpp, d += 3) {
      const std::array<uint8_t, 3> e =
          EncodeLab(conversions.MonitorRgbToLab({double(s[2]), double(s[1]), double(s[0])}));
      d[0] = e[0];
      d[1] = e[1];
      d[2] = e[2];
    }
  }
  return out;
}

// Reverses the encoding for viewing. The way back is not exact, because the bytes were rounded: L*
// 50 is stored as 128 and comes back as about 50.2.
TBitmap DecodeLabPicture(const TBitmap& encoded, const ColourConversions& conversions) {
  TBitmap out(encoded.Width(), encoded.Height(), pf24bit);
  const int bpp = encoded.BytesPerPixel();
  for (int y = 0; y < encoded.Height(); ++y) {
    const uint8_t* s = encoded.ScanLine(y);
    uint8_t* d = out.ScanLine(y);
    for (int x = 0; x < encoded.Width(); ++x, s += bpp, d += 3) {
      const TVector3 lab = {s[0] * 100.0 / 255.0, s[1] - 128.0, s[2] - 128.0};
      // The flag is required by the call but not evaluated; Channel bounds whatever comes back to
      // 0..255.
      bool clipped = false;
      const TVector3 rgb =
          conversions.XyzToMonitorRgb(LabToXyz(lab, conversions.MonitorWhite()), clipped);
      d[0] = Channel(rgb[2]);
      d[1] = Channel(rgb[1]);
      d[2] = Channel(rgb[0]);
    }
  }
  return out;
}

// ---------------------------------------------------------------- layout

double RollWidthMm(int32_t mediaWidthUm) {
  // The width arrives in micrometres, so 914400 gives 914.4 mm. Zero means the width is not known
  // and selects the fallback.
  return mediaWidthUm == 0 ? kUnknownRollMm : mediaWidthUm / 1000.0;
}

// Places the tiles one after another to find the sheet's extent, then derives the grid from that
// extent. The result holds pixels, except for the scale and the two totals in millimetres. With a
// Count of 0 the sheet size, columns and rows are all 0.
TSampleLayout ComputeSampleLayout(const TSampleLayoutInput& in) {
  TSampleLayout l;
  l.TileWidth = std::max(in.PreviewWidth, kMinTileWidth);
  // A tile size of 0 falls back to 1 mm per pixel, so that the divisions for the gap and the page
  // below keep a valid divisor.
  l.MmPerPixel = in.TileMm == 0 ? 1.0 : in.TileMm / kMinTileWidth;
  l.TileHeight = in.PreviewHeight + kCaptionHeight + (in.Header ? kHeaderHeight : 0);
  l.Gap = static_cast<int>(std::nearbyint(in.GapMm / l.MmPerPixel));
  l.Page = static_cast<int>(std::nearbyint(in.PageMm / l.MmPerPixel));
  const int w = l.TileWidth, h = l.TileHeight, g = l.Gap;
  // The first row starts below a strip of kCaptionHeight, which holds the sheet's title.
  int offset = 0, rowOffset = kCaptionHeight;
  int right = 0, bottom = 0;
  // Example with tiles 100 wide, a gap of 10 and a page of 320: tiles start at 0, 110 and 220, and
  // the third ends exactly at 320. A fourth would need 430, so it wraps. A page narrower than two
  // tiles and their gap puts one tile in each row.
  for (int k = 0; k < in.Count; ++k) {
    right = std::max(right, offset + w);
    bottom = std::max(bottom, rowOffset + h);
    // The next tile would end beyond the page after the gap: it starts the next row.
    if (l.Page < g + (offset + w) + w) {
      offset = 0;
      rowOffset += g + h;
    } else {
      offset += g + w;
    }
  }
  l.SheetWidth = right;
  l.SheetHeight = bottom;
  l.PitchX = w + g;
  l.PitchY = h + g;
  // A row of n tiles has only n - 1 gaps, so one gap is added before dividing by the pitch: (10 +
  // 320) / 110 = 3 columns.
  l.Columns = g + w > 0 ? (g + right) / (g + w) : 0;
  // The extent also contains the title strip; the integer division drops it, provided it is
  // smaller than the vertical pitch, which holds whenever the preview has a height.
  l.Rows = g + h > 0 ? (g + bottom) / (g + h) : 0;
  l.TotalWidthMm = right * l.MmPerPixel;
  l.TotalHeightMm = bottom * l.MmPerPixel;
  return l;
}

// Finds the resolution at which a tile prints at the chosen width: 254 pixels over 50.8 mm (2
// inches) gives 127. Without a tile size there is no resolution, and print then skips its Print
// callback.
std::optional<int> SampleSheetDpi(const TSampleLayout& layout, double tileMm) {
  if (tileMm == 0) return std::nullopt;
  return static_cast<int>(std::nearbyint(layout.TileWidth / (tileMm / kMmPerInch)));
}

// ---------------------------------------------------------------- the sheet

std::string NextSampleFileName(const std::string& folder) {
  const std::string dir = folder.empty() ? std::string() : IncludeTrailingPathDelimiter(folder);
  // Takes the first free number, so gaps are filled: with 0001 and 0003 present, the result is
  // 0002. The name is not reserved, as no file is created here. Four digits are a minimum; 10000
  // simply becomes longer.
  for (int n = 1;; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "GMW%.4d.GMW", n);
    if (!FileExists(dir + name)) return dir + name;
  }
}

std::string SampleTitleText(const std::string& gmwFileName, std::time_t when) {
  std::tm t{};
  // The stamp is in UTC, so it does not depend on the machine's time zone. A file GMW0002.GMW at
  // time 0 yields "[GMW0002]  1970-01-01 00:00:00".
  gmtime_r(&when, &t);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &t);
  return "[" + ChangeFileExt(ExtractFileName(gmwFileName), "") + "]  " + stamp;
}

std::time_t SampleSheetTime() {
  // SOURCE_DATE_EPOCH, the usual variable for reproducible output, fixes the time printed on the
  // sheet. It counts only if the whole text is a non-negative number; "12x" or an empty value
  // falls through to the clock.
  if (const char* fixed = std::getenv("SOURCE_DATE_EPOCH")) {
    char* end = nullptr;
    const long long v = std::strtoll(fixed, &end, 10);
    if (end != fixed && *end == '\0' && v >= 0) return static_cast<std::time_t>(v);
  }
  return std::time(nullptr);
}

// Draws the text in ordinary black on white and encodes the finished picture, so the colours of
// the text edges are converted as well. Text that does not fit the fixed width is cut off at the
// picture's edge.
TBitmap SampleCaptionPicture(const std::string& text, const ColourConversions& conversions) {
  TBitmap caption(kMinTileWidth, kCaptionHeight, pf24bit);
  TCanvas& canvas = caption.Canvas();
  canvas.Font.Name = "Arial";
  canvas.Font.SetSize(10);
  canvas.Font.Color = clBlack;
  canvas.Brush = {clWhite, bsSolid};
  canvas.TextOut(5, 15, text);
  return EncodeRgbPicture(caption, conversions);
}

TBitmap StretchToHeader(const TBitmap& picture) {
  TBitmap header(kHeaderWidth, kHeaderHeight, pf24bit);
  // The picture is stretched to fill the header, so its proportions are not kept. An empty one
  // leaves the new bitmap undrawn.
  if (!picture.Empty())
    header.Canvas().StretchDraw(Rect(0, 0, kHeaderWidth, kHeaderHeight), picture);
  return header;
}

// Composes the sheet entirely in encoded Lab. The layout must have been computed for the same
// number of tiles as there are descriptions, otherwise tiles fall outside the bitmap. Returns
// nothing when the sheet has no area or cannot be allocated; exceptions thrown later, for example
// by the Thumbnail callback, reach the caller.
std::optional<TBitmap> BuildSampleSheet(const TSampleSheetInput& in,
                                        const ColourConversions& conversions) {
  const TSampleLayout& l = in.Layout;
  std::optional<TBitmap> sheet;
  if (l.SheetWidth <= 0 || l.SheetHeight <= 0) return sheet;
  try {
    sheet.emplace(l.SheetWidth, l.SheetHeight, pf24bit);
  } catch (const ZError&) {
    return std::nullopt;
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  TCanvas& canvas = sheet->Canvas();
  canvas.Brush = {kEncodedWhite, bsSolid};
  canvas.FillRect(Rect(0, 0, l.SheetWidth, l.SheetHeight));
  // Raised by 10 pixels, so that the text, which sits at y 15 in its caption picture, lands at y
  // 5.
  canvas.Draw(0, -10, SampleCaptionPicture(in.Title, conversions));
  std::optional<TBitmap> header;
  // Encoded once before the loop, since the same header is repeated on every tile.
  if (in.Header) header = EncodeRgbPicture(*in.Header, conversions);
  const int n = static_cast<int>(in.Descriptions.size());
  for (int k = 0; k < n; ++k) {
    if (in.Progress) in.Progress(k, n);
    // Tiles fill row by row: with 3 columns, tile 4 goes to column 1 of row 1. The test for zero
    // columns avoids a division by zero and stacks the tiles in a single column.
    const int c = l.Columns > 0 ? k % l.Columns : 0;
    const int r = l.Columns > 0 ? k / l.Columns : k;
    const int x = c * l.PitchX;
    const int y = r * l.PitchY + kCaptionHeight;
    int headerOffset = 0;
    if (header) {
      canvas.Draw(x, y, *header);
      headerOffset = kHeaderHeight;
    }
    // The thumbnail is drawn without conversion, unlike the header and the captions, so the
    // callback has to deliver it in the sheet's encoding. If it returns nothing, the space stays
    // blank and the caption is still drawn.
    if (in.Thumbnail) {
      if (std::optional<TBitmap> thumb = in.Thumbnail(k))
        canvas.Draw(x + (l.TileWidth - in.PreviewWidth) / 2, y + headerOffset, *thumb);
    }
    canvas.Draw(x, y + in.PreviewHeight + headerOffset,
                SampleCaptionPicture("[" + in.Descriptions[static_cast<std::size_t>(k)] + "]  ",
                                     conversions));
  }
  return sheet;
}

// ---------------------------------------------------------------- the wizard

Tfprintwiz::Tfprintwiz(TSampleWizardLink link, TComponent* owner)
    : TForm(owner), link_(std::move(link)) {
  // print dereferences Conversions without a further check.
  ZZ_ASSERT(link_.Conversions != nullptr);
  SetName("fprintwiz");
  baseCaption_ = "Print GMA Samples";
  SetCaption(baseCaption_);
  SetBounds(0, 0, 472, 349);
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  // A person may also go to a page by its tab; the buttons follow the page either way.
  PageControl1->OnChange = [this](TComponent*) { PageChanged(); };
  PageControl1->SetActivePage(TabIntro);

  TFont title = lblIntroTitle->Font();
  title.Style = fsBold;
  title.SetSize(12);
  for (TLabel* l : {lblIntroTitle, lblTilesTitle, lblHeaderTitle, lblLayoutTitle, lblFinishTitle})
    l->SetFont(title);
  for (TLabel* l : {lblIntroText, lblFinishText}) l->SetWordWrap(true);
  lblIntroText->SetCaption(
      "This wizard will enable you to quickly print aternative thumbnails, each using different "
      "Gamut Mapping settings. \r\n\r\nThis allows you and your customer to find the best "
      "possible result with a minimum of effort.");
  lblFinishText->SetCaption(
      "You have completed all the required settings. Click on print when you are ready to print "
      "out a sample.");

  for (TLengthEdit* e : {mmtilesize, mmgapsize, mmpagewidth}) {
    e->SetDecimals(2);
    e->SetRange(0, 100000);
  }
  mmtilesize->SetMillimetres(kSmallTileMm);
  rbSmall->SetChecked(true);
  mmgapsize->SetMillimetres(kDefaultGapMm);
  mmpagewidth->SetMillimetres(kLetterPageMm);
  rbLetter->SetChecked(true);
  imgHeader->SetPicture(TBitmap(kHeaderWidth, kHeaderHeight, pf24bit));
  ProgressBar1->SetRange(0, 100);
  // From here on SettingChange recomputes the layout. The constructor itself computes none; the
  // first one comes from Start, once the records are known.
  loading_ = false;
  PageChanged();
}

Tfprintwiz::~Tfprintwiz() {
  // Destroys the child controls while this object's members still exist; their handlers capture
  // this and would otherwise outlive what they use.
  DestroyComponents();
}

// Must run before the wizard is shown: the number of records determines the layout, so dcalc
// follows the assignment.
void Tfprintwiz::Start(std::vector<TGmaRecord> records, const std::string& gmwFileName) {
  records_ = std::move(records);
  gmw_ = gmwFileName;
  SetCaption(baseCaption_ + " (" + ExtractFileName(gmw_) + ")");
  dcalc();
}

// Reads the controls afresh on each call. Without a preview, its width and height keep the
// defaults of the input structure.
TSampleLayoutInput Tfprintwiz::LayoutInput() const {
  TSampleLayoutInput in;
  if (link_.Preview != nullptr) {
    in.PreviewWidth = link_.Preview->Width();
    in.PreviewHeight = link_.Preview->Height();
  }
  in.Count = static_cast<int>(records_.size());
  in.TileMm = mmtilesize->Millimetres();
  in.GapMm = mmgapsize->Millimetres();
  in.PageMm = mmpagewidth->Millimetres();
  in.Header = cbHeader->Checked();
  return in;
}

void Tfprintwiz::dcalc() {
  Beep();
  layout_ = ComputeSampleLayout(LayoutInput());
  lblTotalWidth->SetCaption(Mm(layout_.TotalWidthMm));
  lblTotalHeight->SetCaption(Mm(layout_.TotalHeightMm));
  lblArrangement->SetCaption(std::to_string(layout_.Columns) + " x " +
                             std::to_string(layout_.Rows) + " tiles.");
  p->Invalidate();
}

void Tfprintwiz::pPaint(TComponent*) {
  TCanvas& canvas = p->Canvas();
  canvas.Brush = {clBtnFace, bsSolid};
  canvas.FillRect(Rect(0, 0, p->Width(), p->Height()));
  const double tile = mmtilesize->Millimetres();
  const double page = mmpagewidth->Millimetres();
  // Both values are divisors of the scale. For example, a 200 mm page with 50 mm tiles 100 pixels
  // wide is 400 pixels across, so a box of 200 pixels is drawn at scale 0.5.
  if (tile <= 0 || page <= 0) return;
  // The page's width in pixels spans the box.
  const double scale = p->Width() / (page * layout_.TileWidth / tile);
  const int n = static_cast<int>(records_.size());
  canvas.Pen = TPen{};
  for (int r = 0; r < layout_.Rows; ++r) {
    for (int c = 0; c < layout_.Columns; ++c) {
      // The last row may be only partly filled: 5 records in 3 columns make 2 rows, and the sixth
      // cell is skipped.
      if (r * layout_.Columns + c >= n) continue;
      const int x1 = static_cast<int>(c * layout_.PitchX * scale);
      const int y1 = static_cast<int>((r * layout_.PitchY + kCaptionHeight) * scale);
      const int x2 = static_cast<int>((c * layout_.PitchX + layout_.TileWidth) * scale);
      const int y2 =
          static_cast<int>((r * layout_.PitchY + kCaptionHeight + layout_.TileHeight) * scale);
      canvas.Brush = {clWhite, bsSolid};
      canvas.Pen.Color = clBlack;
      // Rectangle leaves out its right and bottom edge, so 1 is added to let the frame reach the
      // corners where the red diagonals end.
      canvas.Rectangle(x1, y1, x2 + 1, y2 + 1);
      canvas.Pen.Color = clRed;
      canvas.MoveTo(x1, y1);
      canvas.LineTo(x2, y2);
      canvas.MoveTo(x2, y1);
      canvas.LineTo(x1, y2);
    }
  }
}

void Tfprintwiz::SettingChange(TComponent*) {
  if (!loading_) dcalc();
}

void Tfprintwiz::SizeButtonClick(TComponent* Sender) {
  if (Sender == rbSmall) mmtilesize->SetMillimetres(kSmallTileMm);
  if (Sender == rbMedium) mmtilesize->SetMillimetres(kMediumTileMm);
  if (Sender == rbLarge) mmtilesize->SetMillimetres(kLargeTileMm);
}

// "Page" here is the width of the printed medium, not a page of the wizard as in PageChanged.
void Tfprintwiz::PageButtonClick(TComponent* Sender) {
  if (Sender == rbLetter) mmpagewidth->SetMillimetres(kLetterPageMm);
  if (Sender == rbRoll) mmpagewidth->SetMillimetres(RollWidthMm(link_.MediaWidthUm));
}

void Tfprintwiz::PageChanged() {
  const int i = PageControl1->ActivePageIndex();
  btnBack->SetEnabled(i > 0);
  btnNext->SetEnabled(i < PageControl1->PageCount() - 1);
}

void Tfprintwiz::btnNextClick(TComponent*) {
  const int i = PageControl1->ActivePageIndex();
  if (i < PageControl1->PageCount() - 1) PageControl1->SetActivePageIndex(i + 1);
  // Called explicitly so that the buttons are right even if a page change made in code does not
  // raise OnChange; a second run does no harm.
  PageChanged();
}

void Tfprintwiz::btnBackClick(TComponent*) {
  const int i = PageControl1->ActivePageIndex();
  if (i > 0) PageControl1->SetActivePageIndex(i - 1);
  PageChanged();
}

// Every dialog this form opens goes through here, so a ShowModal supplied in the link replaces the
// normal modal loop for them too.
TModalResult Tfprintwiz::ShowModalForm(TForm& form) {
  return link_.ShowModal ? link_.ShowModal(form) : form.ShowModal();
}

void Tfprintwiz::btnColorChartsClick(TComponent*) {
  if (link_.Chart.Boundary == nullptr || link_.Chart.Conversions == nullptr) return;
  Tfcolchart chart(link_.Chart, this);
  ShowModalForm(chart);
}

// Pasted and loaded pictures pass through here to get exactly the header size, whose height
// ComputeSampleLayout reserves in each tile.
void Tfprintwiz::SetHeader(const TBitmap& picture) {
  imgHeader->SetPicture(StretchToHeader(picture));
}

void Tfprintwiz::btnEditClick(TComponent*) {
  Tfolepic editor(this);
  editor.Picture = imgHeader->Picture();
  editor.ContainerSize = {imgHeader->Width(), imgHeader->Height()};
  if (ShowModalForm(editor) == mrOk) imgHeader->SetPicture(editor.Picture);
}

void Tfprintwiz::btnPasteClick(TComponent*) {
  std::optional<TBitmap> picture = Clipboard().GetBitmap();
  if (!picture || picture->Empty()) {
    ShowMessage(kPasteFailedMessage);
    return;
  }
  SetHeader(*picture);
}

void Tfprintwiz::btnLoadClick(TComponent*) {
  TOpenDialog dialog;
  dialog.Title = kHeaderDialogTitle;
  dialog.Filter =
      "Pictures (*.bmp;*.png;*.jpg;*.tif)|*.bmp;*.png;*.jpg;*.jpeg;*.tif;*.tiff|All files "
      "(*.*)|*.*";
  if (!dialog.Execute()) return;
  TBitmap picture;
  // A file can fail in two ways, by an exception or by yielding an empty picture. Both show the
  // same message and leave the current header in place.
  try {
    picture = LoadImageFile(dialog.FileName);
  } catch (const ZError&) {
    ShowMessage(kLoadFailedMessage);
    return;
  }
  if (picture.Empty()) {
    ShowMessage(kLoadFailedMessage);
    return;
  }
  SetHeader(picture);
}

void Tfprintwiz::btnCopyClick(TComponent*) {
  Clipboard().SetBitmap(imgHeader->Picture());
}

// Builds the sheet from the last layout_, sends it to the Print callback and copies it to the
// clipboard. Returns false, after a message, when no sheet could be made, which includes having no
// records.
bool Tfprintwiz::print() {
  TSampleSheetInput in;
  in.Layout = layout_;
  const TSampleLayoutInput li = LayoutInput();
  in.PreviewWidth = li.PreviewWidth;
  in.PreviewHeight = li.PreviewHeight;
  for (const TGmaRecord& r : records_) in.Descriptions.push_back(r.Desc.str());
  if (cbHeader->Checked()) in.Header = imgHeader->Picture();
  in.Title = SampleTitleText(gmw_, Clock ? Clock() : SampleSheetTime());
  // The thumbnails borrow the transform's current record; it is given back afterwards.
  std::optional<TGmaRecord> saved;
  if (link_.Transform != nullptr) saved = link_.Transform->CurrentGma;
  in.Thumbnail = [&](int k) -> std::optional<TBitmap> {
    if (link_.Preview == nullptr) return std::nullopt;
    return link_.Preview->RenderPrinterSimulation(records_[static_cast<std::size_t>(k)]);
  };
  in.Progress = [&](int k, int count) {
    lblGenerating->SetCaption("Generating: " + std::to_string(k + 1) + "/" + std::to_string(count));
    // Integer percentage of the tiles begun: with 3 tiles the bar shows 33, 66 and 100. The count
    // cannot be 0, because this runs only from inside the tile loop.
    ProgressBar1->SetPosition((k + 1) * 100 / count);
    ProcessMessages();
  };
  std::optional<TBitmap> sheet;
  try {
    sheet = BuildSampleSheet(in, *link_.Conversions);
  } catch (...) {
    // Putting the record back is not enough; ActivateGma has to run so that the mapping follows
    // it. This happens before rethrowing, so a failed sheet does not leave the transform on a
    // sample's settings.
    if (saved) {
      link_.Transform->CurrentGma = *saved;
      link_.Transform->ActivateGma();
    }
    throw;
  }
  if (saved) {
    link_.Transform->CurrentGma = *saved;
    link_.Transform->ActivateGma();
  }
  lblGenerating->SetCaption("Generating: ");
  ProgressBar1->SetPosition(0);
  if (!sheet) {
    ShowMessage(kSheetFailedMessage);
    return false;
  }
  sheet_ = std::move(*sheet);
  if (const std::optional<int> dpi = SampleSheetDpi(layout_, mmtilesize->Millimetres());
      dpi && link_.Print)
    link_.Print(kSheetPrintCommand, sheet_, *dpi, *dpi);
  // Done whether or not Print was called. The clipboard receives the encoded Lab bytes, not a
  // monitor picture.
  Clipboard().SetBitmap(sheet_);
  return true;
}

void Tfprintwiz::btnPrintClick(TComponent*) {
  // After a failure the wizard stays open, so the settings can be changed and tried again. Only
  // success sets mrOk, on which RunSampleWizard saves the variants.
  if (!print()) return;
  BringToFront();
  ShowMessage(kSamplesPrintedMessage);
  SetModalResult(mrOk);
}

TModalResult RunSampleWizard(TSampleWizardLink& link) {
  // The name is fixed before the wizard opens, so its caption, the title on the sheet and the
  // saved file all agree.
  const std::string gmw =
      link.NextSampleName ? link.NextSampleName() : NextSampleFileName(link.WindowFolder);
  std::vector<TGmaRecord> records;
  if (link.VisibleRecords) records = link.VisibleRecords();
  // Only when no variant is visible does AddAll fill the list, which is then read again. If it is
  // still empty, the wizard opens without tiles.
  if (records.empty() && link.AddAll) {
    link.AddAll();
    if (link.VisibleRecords) records = link.VisibleRecords();
  }
  Tfprintwiz wizard(link);
  wizard.Start(std::move(records), gmw);
  const TModalResult result = link.ShowModal ? link.ShowModal(wizard) : wizard.ShowModal();
  if (result == mrOk && link.SaveVariants) link.SaveVariants(gmw);
  return result;
}

}  // namespace zezivo
