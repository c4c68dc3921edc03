// The one place that knows every model: the driver (BestFit.cpp) knows none
// of them, so that no model's header includes a file that includes it.
#include <iterator>
#include <memory>

#include "engine/BestFit.h"
#include "engine/models/BestFitCircle.h"
#include "engine/models/BestFitEllipse.h"
#include "engine/models/BestFitLine.h"
#include "engine/models/BestFitOrthogonalCircle.h"
#include "engine/models/BestFitOrthogonalEllipse.h"
#include "engine/models/BestFitOrthogonalLine.h"
#include "engine/FigureTable.h"

namespace {

using MakeModel = std::unique_ptr<BestFit> (*)(std::ostream& report);

template <class Model>
std::unique_ptr<BestFit> Make(std::ostream& report)
{
    return std::make_unique<Model>(report);
}

// A figure's models, one per method.
struct FigureModels {
    MakeModel condition;
    MakeModel orthogonal;
};

// Indexed by FitShape, as kFigures is.
constexpr FigureModels kModels[] = {
    {Make<BestFitLine>, Make<BestFitOrthogonalLine>},
    {Make<BestFitCircle>, Make<BestFitOrthogonalCircle>},
    {Make<BestFitEllipse>, Make<BestFitOrthogonalEllipse>},
};
static_assert(std::size(kModels) == kFigures.size(), "a model per method for every figure of kFigures");

} // namespace

std::unique_ptr<BestFit> CreateBestFit(FitShape shape, std::ostream& report, const FitOptions& options)
{
    const FigureInfo* figure = FindFigure(shape);
    if (figure == nullptr)
        return nullptr;
    const FigureModels& models = kModels[std::size_t(figure->shape)];
    std::unique_ptr<BestFit> engine =
        (options.method == FitMethod::Orthogonal ? models.orthogonal : models.condition)(report);
    engine->SetOptions(static_cast<const SolveOptions&>(options));
    return engine;
}

std::unique_ptr<BestFit> CreateBestFit(FitShape shape, std::ostream& report)
{
    return CreateBestFit(shape, report, FitOptions());
}
