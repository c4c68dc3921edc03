/*
 * Writes the points as the text of a DXF drawing and, when a solved fit belongs to them, the
 * adjusted points and the fitted figure as well. WriteFigureDxf works out the figure and the
 * extents first, because the header and the view need them before any entity is written. Every
 * group code and value then goes through one DxfText, which gathers the text and hands it to the
 * caller's writer in pieces. The tables must come before the blocks and entities, since they give
 * out the block record handles that those name as their owner. The fixed structure and the
 * entities number their handles from separate ranges that must not meet.
 */
#include "document/FigureDxf.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "document/PointsFile.h"
#include "engine/FitResult.h"

namespace {

// The text is handed on once it has reached this size. A piece can be a little longer, as the size
// is looked at only after a whole point.
constexpr std::size_t kPiece = std::size_t(1) << 20;
// The handles below this are the fixed structure's (tables, blocks,
// dictionaries); the entities count up from it.
constexpr unsigned kFirstEntityHandle = 0x100;
// AutoCAD's colour numbers: as the plot draws them.
constexpr int kRed = 1;
constexpr int kBlue = 5;
constexpr int kForeground = 7;

// The box around all that is drawn. It starts inside out, the least at plus and the greatest at
// minus infinity, so that the first Add sets both sides.
struct Extents {
    double minX = std::numeric_limits<double>::infinity();
    double minY = std::numeric_limits<double>::infinity();
    double maxX = -std::numeric_limits<double>::infinity();
    double maxY = -std::numeric_limits<double>::infinity();

    void Add(double x, double y)
    {
        minX = std::min(minX, x);
        minY = std::min(minY, y);
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
    }
    // Looking at x is enough, because Add moves x and y together.
    bool Empty() const { return !(minX <= maxX); }
};

// The figure in the entity's terms: two ends, a centre and radius, or a
// centre, a major-axis vector and a ratio.
struct Figure {
    // Says which of the fields below count. None is drawn as nothing and adds nothing to the
    // extents.
    enum class Kind { None, Line, Circle, Ellipse } kind = Kind::None;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // the line's ends; the centre in x1, y1
    double radius = 0;
    double axisX = 0, axisY = 0, ratio = 1;  // the ellipse's major semi-axis and b / a
};

bool HasResultFor(const std::vector<double>& points, const FitResult* result)
{
    // FigureOf indexes the solution without checks, so its length is tested here: two values for a
    // line, three for a circle, five for an ellipse. The adjusted coordinates must match the
    // points in number, which turns away a result from a list of another length.
    return result != nullptr && result->Solved() && !points.empty() &&
           result->Adjusted().size() == 2 * (points.size() / 2) &&
           int(result->Solution().size()) >= (result->Shape() == Line ? 2 : result->Shape() == Circle ? 3 : 5);
}

// The line between the foot points of the points farthest apart along it,
// measured from the points' mean x, where the numbers stay small.
Figure LineFigure(const std::vector<double>& points, double gradient, double intercept)
{
    const std::size_t count = points.size() / 2;
    double meanX = 0;
    // A running mean, which never builds a large sum: for x of 10, 20 and 60 it goes 10, 15, 30.
    for (std::size_t i = 0; i < count; ++i)
        meanX += (points[2 * i] - meanX) / double(i + 1);
    // The point of the line at the mean x, from which the distances below are measured.
    const double y0 = gradient * meanX + intercept;
    // Makes (dx, dy) a direction of length 1: a gradient of 0.75 gives a length of 1.25 and the
    // direction (0.8, 0.6).
    const double length = std::hypot(1.0, gradient);
    const double dx = 1 / length;
    const double dy = gradient / length;
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    for (std::size_t i = 0; i < count; ++i) {
        // The signed distance along the line to the point's foot. With the direction (0.8, 0.6), a
        // point 5 to the right of the base and level with it has t = 4, and its foot lies at (3.2,
        // 2.4) from the base.
        const double t = (points[2 * i] - meanX) * dx + (points[2 * i + 1] - y0) * dy;
        low = std::min(low, t);
        high = std::max(high, t);
    }
    // A single point gives equal low and high, and so a line whose ends coincide.
    Figure figure;
    figure.kind = Figure::Kind::Line;
    figure.x1 = meanX + low * dx;
    figure.y1 = y0 + low * dy;
    figure.x2 = meanX + high * dx;
    figure.y2 = y0 + high * dy;
    return figure;
}

// Call this only when HasResultFor holds. A line's solution is gradient and intercept, a circle's
// the centre and radius, an ellipse's the centre, two semi-axes and the rotation in radians.
Figure FigureOf(const std::vector<double>& points, const FitResult& result)
{
    const std::vector<double>& p = result.Solution();
    Figure figure;
    switch (result.Shape()) {
    case Line:
        return LineFigure(points, p[0], p[1]);
    case Circle:
        figure.kind = Figure::Kind::Circle;
        figure.x1 = p[0];
        figure.y1 = p[1];
        // The sign of a radius makes no difference to the circle, but the entity and the extents
        // need it positive.
        figure.radius = std::fabs(p[2]);
        return figure;
    case Ellipse: {
        figure.kind = Figure::Kind::Ellipse;
        figure.x1 = p[0];
        figure.y1 = p[1];
        // DXF wants the major axis and a ratio of at most 1.
        double a = std::fabs(p[2]);
        double b = std::fabs(p[3]);
        double rotation = p[4];
        // When the second semi-axis is the longer one, the two change places and the rotation
        // gains a quarter turn (acos(0) is half of pi). Semi-axes 2 and 3 with rotation 0 become 3
        // and 2, the axis vector (0, 3) and the ratio 2/3.
        if (b > a) {
            std::swap(a, b);
            rotation += std::acos(0.0);
        }
        figure.axisX = a * std::cos(rotation);
        figure.axisY = a * std::sin(rotation);
        // After the swap, a is 0 only if both semi-axes are; the ratio 1 then avoids dividing 0 by
        // 0.
        figure.ratio = a > 0 ? b / a : 1;
        return figure;
    }
    }
    return figure;
}

void AddFigure(Extents& extents, const Figure& figure)
{
    switch (figure.kind) {
    case Figure::Kind::None:
        break;
    case Figure::Kind::Line:
        extents.Add(figure.x1, figure.y1);
        extents.Add(figure.x2, figure.y2);
        break;
    case Figure::Kind::Circle:
        // Two opposite corners of the bounding square are enough to widen the box.
        extents.Add(figure.x1 - figure.radius, figure.y1 - figure.radius);
        extents.Add(figure.x1 + figure.radius, figure.y1 + figure.radius);
        break;
    case Figure::Kind::Ellipse: {
        // The minor semi-axis is the major one turned a quarter and scaled.
        const double bx = -figure.axisY * figure.ratio;
        const double by = figure.axisX * figure.ratio;
        // A turned ellipse reaches, in each direction, as far as the root of the summed squares of
        // both semi-axes' parts in that direction. The axis (0, 3) with ratio 2/3 has the minor
        // one (-2, 0), so half the width is 2 and half the height 3.
        const double halfWidth = std::hypot(figure.axisX, bx);
        const double halfHeight = std::hypot(figure.axisY, by);
        extents.Add(figure.x1 - halfWidth, figure.y1 - halfHeight);
        extents.Add(figure.x1 + halfWidth, figure.y1 + halfHeight);
        break;
    }
    }
}

// Group codes and values, one a line, handed on in pieces.
class DxfText {
public:
    explicit DxfText(const std::function<bool(std::string_view)>& write) : m_write(write) {}

    // All the other writers end up here. The value goes out as it stands, so it must not contain a
    // line break: that would shift every code and value after it.
    void Tag(int code, std::string_view value)
    {
        char digits[16];
        const auto written = std::to_chars(digits, digits + sizeof digits, code);
        m_text.append(digits, std::size_t(written.ptr - digits));
        m_text += '\n';
        m_text.append(value.data(), value.size());
        m_text += '\n';
    }
    void Int(int code, long long value) { Tag(code, std::to_string(value)); }
    void Real(int code, double value)
    {
        // The two extra characters are room for the ".0" below: "5" becomes "5.0", while "2.5" and
        // "1e+20" stay as they are.
        char number[kMaxPointsNumberText + 2];
        char* end = FormatPointsNumberTo(number, value);
        // A real with a decimal point, as CAD programs write them.
        if (std::find_if(number, end, [](char c) { return c == '.' || c == 'e'; }) == end) {
            *end++ = '.';
            *end++ = '0';
        }
        Tag(code, std::string_view(number, std::size_t(end - number)));
    }
    void Handle(int code, unsigned handle)
    {
        // Upper-case hexadecimal, as AutoCAD writes handles; without printf,
        // which made a drawing of a million points half as slow again.
        char text[16];
        // Handle 431 is written as "1AF". Sixteen characters are ample for an unsigned number in
        // base 16.
        char* end = std::to_chars(text, text + sizeof text, handle, 16).ptr;
        std::transform(text, end, text, [](char c) { return c >= 'a' ? char(c - 'a' + 'A') : c; });
        Tag(code, std::string_view(text, std::size_t(end - text)));
    }
    // DXF spreads a point over three codes ten apart: code 10 writes x under 10, y under 20 and z
    // under 30. The drawing is flat, so z is 0.
    void Point(int code, double x, double y)
    {
        Real(code, x);
        Real(code + 10, y);
        Real(code + 20, 0);
    }
    // Passes the text on once it is large; false once the writer failed.
    bool Flush(bool always = false)
    {
        // Once the writer has failed it is not called again; a text still below the limit simply
        // waits and counts as success.
        if (m_failed || (!always && m_text.size() < kPiece))
            return !m_failed;
        m_failed = !m_write(m_text);
        m_text.clear();
        return !m_failed;
    }

private:
    // Held by reference, so the caller's function must outlive this object.
    const std::function<bool(std::string_view)>& m_write;
    std::string m_text;
    bool m_failed = false;
};

// The handles of the fixed structure, given out in the order written.
struct Handles {
    // Starts at 1 because 0 stands for "no owner" in the tables and the root dictionary.
    unsigned next = 1;
    unsigned Take() { return next++; }
};

// The handles of the two block records. OtherTables fills them in; Blocks and the entities read
// them, so they are 0 until the tables have been written.
struct Owners {
    unsigned modelSpace = 0;
    unsigned paperSpace = 0;
};

// `handleSeed` must lie above every handle in the drawing: it is where a program that opens the
// file goes on numbering.
void Header(DxfText& dxf, unsigned handleSeed, const Extents& extents)
{
    dxf.Tag(0, "SECTION");
    dxf.Tag(2, "HEADER");
    dxf.Tag(9, "$ACADVER");
    dxf.Tag(1, "AC1015");
    dxf.Tag(9, "$DWGCODEPAGE");
    dxf.Tag(3, "ANSI_1252");
    dxf.Tag(9, "$HANDSEED");
    dxf.Handle(5, handleSeed);
    // Unitless: the points' units are whatever the survey used.
    dxf.Tag(9, "$INSUNITS");
    dxf.Int(70, 0);
    dxf.Tag(9, "$EXTMIN");
    dxf.Point(10, extents.minX, extents.minY);
    dxf.Tag(9, "$EXTMAX");
    dxf.Point(10, extents.maxX, extents.maxY);
    dxf.Tag(0, "ENDSEC");
    dxf.Tag(0, "SECTION");
    dxf.Tag(2, "CLASSES");
    dxf.Tag(0, "ENDSEC");
}

// A table's head; its records follow, then EndTable.
unsigned Table(DxfText& dxf, Handles& handles, std::string_view name, int count)
{
    // Returned so that the records can name the table as their owner. `count` is written ahead of
    // the records, so the caller has to know their number beforehand.
    const unsigned handle = handles.Take();
    dxf.Tag(0, "TABLE");
    dxf.Tag(2, name);
    dxf.Handle(5, handle);
    dxf.Tag(330, "0");
    dxf.Tag(100, "AcDbSymbolTable");
    dxf.Int(70, count);
    return handle;
}

void EndTable(DxfText& dxf)
{
    dxf.Tag(0, "ENDTAB");
}

// Writes the part all table records share and uses up one handle. Values of the record's own type
// are added by the caller right after it, before the next Record or EndTable.
void Record(DxfText& dxf, Handles& handles, std::string_view type, unsigned table, std::string_view subclass,
            std::string_view name, int handleCode = 5)
{
    dxf.Tag(0, type);
    dxf.Handle(handleCode, handles.Take());
    dxf.Handle(330, table);
    dxf.Tag(100, "AcDbSymbolTableRecord");
    dxf.Tag(100, subclass);
    dxf.Tag(2, name);
    dxf.Int(70, 0);
}

void ViewportTable(DxfText& dxf, Handles& handles, const Extents& extents)
{
    const unsigned table = Table(dxf, handles, "VPORT", 1);
    Record(dxf, handles, "VPORT", table, "AcDbViewportTableRecord", "*ACTIVE");
    dxf.Real(10, 0);
    dxf.Real(20, 0);
    dxf.Real(11, 1);
    dxf.Real(21, 1);
    // The view opens on the extents, with a margin.
    dxf.Real(12, (extents.minX + extents.maxX) / 2);
    dxf.Real(22, (extents.minY + extents.maxY) / 2);
    // The view is 4 to 3, so a wide drawing needs three quarters of its width as height. Extents
    // 80 wide and 30 high give 60, with the margin 66, and so a view 88 wide. The tiny minimum
    // keeps the height above 0 when all points coincide.
    const double height = std::max({extents.maxY - extents.minY, (extents.maxX - extents.minX) * 0.75, 1e-9});
    dxf.Real(40, height * 1.1);
    dxf.Real(41, 4.0 / 3.0);
    dxf.Real(42, 50);
    EndTable(dxf);
}

void LinetypeTable(DxfText& dxf, Handles& handles)
{
    // The 3 must match the number of names in the loop.
    const unsigned table = Table(dxf, handles, "LTYPE", 3);
    for (const char* name : {"ByBlock", "ByLayer", "Continuous"}) {
        Record(dxf, handles, "LTYPE", table, "AcDbLinetypeTableRecord", name);
        dxf.Tag(3, std::string_view(name) == "Continuous" ? "Solid line" : "");
        dxf.Int(72, 65);
        dxf.Int(73, 0);
        dxf.Real(40, 0);
    }
    EndTable(dxf);
}

// The names must be the ones that Points and FigureEntity are given for their entities; "0" is the
// layer the blocks use.
void LayerTable(DxfText& dxf, Handles& handles)
{
    const struct {
        const char* name;
        int colour;
    } layers[] = {{"0", kForeground}, {"POINTS", kRed}, {"ADJUSTED", kBlue}, {"FIGURE", kForeground}};
    const unsigned table = Table(dxf, handles, "LAYER", int(std::size(layers)));
    for (const auto& layer : layers) {
        Record(dxf, handles, "LAYER", table, "AcDbLayerTableRecord", layer.name);
        // The entities carry no colour of their own, so this one decides how they appear.
        dxf.Int(62, layer.colour);
        dxf.Tag(6, "Continuous");
    }
    EndTable(dxf);
}

void OtherTables(DxfText& dxf, Handles& handles, Owners& owners)
{
    unsigned table = Table(dxf, handles, "STYLE", 1);
    Record(dxf, handles, "STYLE", table, "AcDbTextStyleTableRecord", "Standard");
    dxf.Real(40, 0);
    dxf.Real(41, 1);
    dxf.Real(50, 0);
    dxf.Int(71, 0);
    dxf.Real(42, 2.5);
    dxf.Tag(3, "txt");
    dxf.Tag(4, "");
    EndTable(dxf);

    // Tables without records are still written, head and end; nothing refers to their handles.
    Table(dxf, handles, "VIEW", 0);
    EndTable(dxf);
    Table(dxf, handles, "UCS", 0);
    EndTable(dxf);

    table = Table(dxf, handles, "APPID", 1);
    Record(dxf, handles, "APPID", table, "AcDbRegAppTableRecord", "ACAD");
    EndTable(dxf);

    table = Table(dxf, handles, "DIMSTYLE", 1);
    // This table has a second subclass marker, which belongs between its head and the first
    // record.
    dxf.Tag(100, "AcDbDimStyleTable");
    // A dimension style's handle has a group code of its own.
    Record(dxf, handles, "DIMSTYLE", table, "AcDbDimStyleTableRecord", "Standard", 105);
    EndTable(dxf);

    table = Table(dxf, handles, "BLOCK_RECORD", 2);
    // Reads the handle that the Record on the next line is about to take. Nothing may take a
    // handle in between, or the blocks and entities would name the wrong owner.
    owners.modelSpace = handles.next;
    Record(dxf, handles, "BLOCK_RECORD", table, "AcDbBlockTableRecord", "*Model_Space");
    owners.paperSpace = handles.next;
    Record(dxf, handles, "BLOCK_RECORD", table, "AcDbBlockTableRecord", "*Paper_Space");
    EndTable(dxf);
}

// Both blocks are defined without content: the drawing's entities stand in the ENTITIES section
// and name the model space record as their owner.
void Blocks(DxfText& dxf, Handles& handles, const Owners& owners)
{
    dxf.Tag(0, "SECTION");
    dxf.Tag(2, "BLOCKS");
    for (const bool paper : {false, true}) {
        const char* name = paper ? "*Paper_Space" : "*Model_Space";
        const unsigned owner = paper ? owners.paperSpace : owners.modelSpace;
        dxf.Tag(0, "BLOCK");
        dxf.Handle(5, handles.Take());
        dxf.Handle(330, owner);
        dxf.Tag(100, "AcDbEntity");
        // Code 67 with 1 places the block's begin, and further down its end, in paper space; model
        // space goes without the code.
        if (paper)
            dxf.Int(67, 1);
        dxf.Tag(8, "0");
        dxf.Tag(100, "AcDbBlockBegin");
        dxf.Tag(2, name);
        dxf.Int(70, 0);
        dxf.Point(10, 0, 0);
        dxf.Tag(3, name);
        dxf.Tag(1, "");
        dxf.Tag(0, "ENDBLK");
        dxf.Handle(5, handles.Take());
        dxf.Handle(330, owner);
        dxf.Tag(100, "AcDbEntity");
        if (paper)
            dxf.Int(67, 1);
        dxf.Tag(8, "0");
        dxf.Tag(100, "AcDbBlockEnd");
    }
    dxf.Tag(0, "ENDSEC");
}

// Writes what all entities share and moves the caller's handle on by one. The geometry has to
// follow directly, since it belongs under the subclass marker written last.
void Entity(DxfText& dxf, std::string_view type, unsigned& handle, unsigned owner, std::string_view layer,
            std::string_view subclass)
{
    dxf.Tag(0, type);
    dxf.Handle(5, handle++);
    dxf.Handle(330, owner);
    dxf.Tag(100, "AcDbEntity");
    dxf.Tag(8, layer);
    dxf.Tag(100, subclass);
}

bool Points(DxfText& dxf, const std::vector<double>& xy, unsigned& handle, unsigned owner, std::string_view layer)
{
    // A last x without its y is left out: five numbers give two points.
    for (std::size_t i = 0; i + 1 < xy.size(); i += 2) {
        Entity(dxf, "POINT", handle, owner, layer, "AcDbPoint");
        dxf.Point(10, xy[i], xy[i + 1]);
        // Asked after each point, so that a long list never gathers in memory and a writer that
        // refuses stops the loop soon.
        if (!dxf.Flush())
            return false;
    }
    return true;
}

void FigureEntity(DxfText& dxf, const Figure& figure, unsigned& handle, unsigned owner)
{
    switch (figure.kind) {
    case Figure::Kind::None:
        return;
    case Figure::Kind::Line:
        Entity(dxf, "LINE", handle, owner, "FIGURE", "AcDbLine");
        dxf.Point(10, figure.x1, figure.y1);
        dxf.Point(11, figure.x2, figure.y2);
        return;
    case Figure::Kind::Circle:
        Entity(dxf, "CIRCLE", handle, owner, "FIGURE", "AcDbCircle");
        dxf.Point(10, figure.x1, figure.y1);
        dxf.Real(40, figure.radius);
        return;
    case Figure::Kind::Ellipse:
        Entity(dxf, "ELLIPSE", handle, owner, "FIGURE", "AcDbEllipse");
        dxf.Point(10, figure.x1, figure.y1);
        // The end of the major axis is given relative to the centre, not as a place in the
        // drawing.
        dxf.Point(11, figure.axisX, figure.axisY);
        dxf.Real(210, 0);
        dxf.Real(220, 0);
        dxf.Real(230, 1);
        dxf.Real(40, figure.ratio);
        dxf.Real(41, 0);
        // From 0 to four quarter turns, two pi: the whole ellipse and not an arc.
        dxf.Real(42, 4 * std::acos(0.0));
        return;
    }
}

void Objects(DxfText& dxf, Handles& handles)
{
    // Both handles are taken first, because the root dictionary names the group dictionary before
    // that one is written.
    const unsigned root = handles.Take();
    const unsigned groups = handles.Take();
    dxf.Tag(0, "SECTION");
    dxf.Tag(2, "OBJECTS");
    dxf.Tag(0, "DICTIONARY");
    dxf.Handle(5, root);
    dxf.Tag(330, "0");
    dxf.Tag(100, "AcDbDictionary");
    dxf.Int(281, 1);
    dxf.Tag(3, "ACAD_GROUP");
    dxf.Handle(350, groups);
    dxf.Tag(0, "DICTIONARY");
    dxf.Handle(5, groups);
    dxf.Handle(330, root);
    dxf.Tag(100, "AcDbDictionary");
    dxf.Int(281, 1);
    dxf.Tag(0, "ENDSEC");
}

} // namespace

// Makes the same test as WriteFigureDxf, so the answer agrees with what the drawing will hold.
bool DxfHasFigure(const std::vector<double>& points, const FitResult* result)
{
    return HasResultFor(points, result);
}

// Returns false once `write` has returned false; what it had accepted before then is only part of
// a drawing. Without a usable result the points are drawn alone.
bool WriteFigureDxf(const std::vector<double>& points, const FitResult* result,
                    const std::function<bool(std::string_view)>& write)
{
    const bool withFigure = HasResultFor(points, result);
    const Figure figure = withFigure ? FigureOf(points, *result) : Figure();
    const std::vector<double> none;
    // `none` gives the reference something to name when there is no result, and the loops over it
    // then do nothing.
    const std::vector<double>& adjusted = withFigure ? result->Adjusted() : none;

    Extents extents;
    for (std::size_t i = 0; i + 1 < points.size(); i += 2)
        extents.Add(points[i], points[i + 1]);
    for (std::size_t i = 0; i + 1 < adjusted.size(); i += 2)
        extents.Add(adjusted[i], adjusted[i + 1]);
    AddFigure(extents, figure);
    // With nothing to draw, the box would still hold infinities, which must not reach the header
    // or the view.
    if (extents.Empty())
        extents.Add(0, 0);

    const std::size_t entities = points.size() / 2 + adjusted.size() / 2 + (withFigure ? 1 : 0);
    DxfText dxf(write);
    // Three points with a fitted circle make 3 + 3 + 1 = 7 entities with the handles 0x100 to
    // 0x106, so the seed is 0x107.
    Header(dxf, kFirstEntityHandle + unsigned(entities), extents);

    // One counter serves the tables, blocks and objects. They take 28 handles, 1 to 0x1C, well
    // below the first entity's; whoever adds to the fixed structure must keep it under 0x100.
    Handles handles;
    Owners owners;
    dxf.Tag(0, "SECTION");
    dxf.Tag(2, "TABLES");
    ViewportTable(dxf, handles, extents);
    LinetypeTable(dxf, handles);
    LayerTable(dxf, handles);
    OtherTables(dxf, handles, owners);
    dxf.Tag(0, "ENDSEC");
    Blocks(dxf, handles, owners);

    dxf.Tag(0, "SECTION");
    dxf.Tag(2, "ENTITIES");
    unsigned handle = kFirstEntityHandle;
    if (!Points(dxf, points, handle, owners.modelSpace, "POINTS") ||
        !Points(dxf, adjusted, handle, owners.modelSpace, "ADJUSTED"))
        return false;
    FigureEntity(dxf, figure, handle, owners.modelSpace);
    dxf.Tag(0, "ENDSEC");

    Objects(dxf, handles);
    dxf.Tag(0, "EOF");
    // Sends what is left, however short, and also reports a failure from an earlier piece.
    return dxf.Flush(true);
}

// Gathers the whole drawing in memory. Its writer never refuses a piece, so the returned value
// needs no look.
std::string FigureDxfText(const std::vector<double>& points, const FitResult* result)
{
    std::string text;
    WriteFigureDxf(points, result, [&text](std::string_view piece) {
        text.append(piece.data(), piece.size());
        return true;
    });
    return text;
}
