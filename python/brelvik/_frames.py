"""DataFrames from the blocks of columns the extension hands over.

The extension keeps the whole-number columns in one block and the real
ones in another, each of shape (columns, rows), which is how pandas keeps
a DataFrame's columns: the frame is made on those blocks without copying
them.  Where this pandas has not the internals that allows, the frame is
made from the columns, with one copy.
"""

import pandas


def _from_blocks(names, real, integers, reals):
    from pandas.core.internals import BlockManager
    from pandas.core.internals.api import make_block

    int_places = [i for i, r in enumerate(real) if not r]
    real_places = [i for i, r in enumerate(real) if r]
    blocks = []
    if int_places:
        blocks.append(make_block(integers, placement=int_places))
    if real_places:
        blocks.append(make_block(reals, placement=real_places))
    rows = integers.shape[1] if int_places else reals.shape[1]
    manager = BlockManager(blocks, [pandas.Index(names), pandas.RangeIndex(rows)])
    if hasattr(pandas.DataFrame, "_from_mgr"):
        return pandas.DataFrame._from_mgr(manager, axes=manager.axes)
    return pandas.DataFrame(manager)


def frame(names, real, integers, reals):
    """The DataFrame of the columns named, in that order."""
    try:
        result = _from_blocks(names, real, integers, reals)
        if list(result.columns) == list(names):
            return result
    except Exception:  # pandas' internals differ: the columns one by one
        pass
    columns = {}
    int_row = real_row = 0
    for name, is_real in zip(names, real):
        if is_real:
            columns[name] = reals[real_row]
            real_row += 1
        else:
            columns[name] = integers[int_row]
            int_row += 1
    return pandas.DataFrame(columns)
