// A by-name write the named-write check must catch: a document written by Qt to a name.
#include <QPainter>
#include <QPdfWriter>

void DrawIntoAName(const QString& name) {
    QPdfWriter writer(name);
    QPainter painter(&writer);
}
