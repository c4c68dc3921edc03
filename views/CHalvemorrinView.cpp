#include "views/CHalvemorrinView.h"

#include "document/CHalvemorrinDoc.h"

// A placeholder until the form is built: it keeps the shell buildable.
CHalvemorrinView::CHalvemorrinView(CHalvemorrinDoc* document, QWidget* parent)
    : QScrollArea(parent)
    , m_document(document)
{
    connect(m_document, &CHalvemorrinDoc::updateAllViews, this, &CHalvemorrinView::OnUpdate);
}

CHalvemorrinView::~CHalvemorrinView() = default;

void CHalvemorrinView::OnInitialUpdate()
{
}

void CHalvemorrinView::OnUpdate()
{
}
