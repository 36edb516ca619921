// Placeholder until the row menu lands.
#include "app/ui/RowMenu.h"

namespace tarvelin {
int ShowRowMenu(QWidget*, QTreeWidget*, std::string&, const QPoint&, const std::function<void(int)>&)
{
    return 0;
}
}  // namespace tarvelin
