# The games page (sourced by tools/screenshots): the games and the applications tab, a search
# that finds nothing and the add dialog. Places follow the page's fixed layout: the tool row
# below the heading strip holds, from the right, the two tabs, the search field and, at the
# left, the add button.
destination 1
settle
# A toast of an earlier state closes first.
toast_gone
shoot 30-games

click 623 183
settle
shoot 31-games-applications

click 703 183
click 430 183
type_text zzz
settle
shoot 32-games-no-results

click 82 183
settle
shoot 33-games-add-dialog

key Escape
settle 0.4
destination 0
settle
