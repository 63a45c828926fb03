#!/usr/bin/env python3
"""Writes the kit's symbol set: one SVG per symbol name, on a 24-unit grid,
in one line style (1.8-unit round strokes; the renderer scales every
stroke-width by the requested weight). White marks cut holes: the renderer
turns lightness into transparency, so a white glyph on a filled shape shows
what lies behind. Run it after changing a glyph; the SVGs are committed."""
import math, os

W = 1.8
HERE = os.path.dirname(os.path.abspath(__file__))

def sw(scale):
    return f'{W/scale:.3f}'.rstrip('0').rstrip('.')

def stroke(d, extra=''):
    return f'<path d="{d}" fill="none" stroke="#000" stroke-width="{W}"{extra}/>'

def filled(d, color='#000'):
    return f'<path d="{d}" fill="{color}" stroke="none"/>'

def dot(x, y, r, color='#000'):
    return f'<circle cx="{x}" cy="{y}" r="{r}" fill="{color}" stroke="none"/>'

def ring(x, y, r, color='#000', extra=''):
    return f'<circle cx="{x}" cy="{y}" r="{r}" fill="none" stroke="{color}" stroke-width="{W}"{extra}/>'

def recolor(body, color):
    return body.replace('#000', color)

def inner(body, scale, cx=12, cy=12, color='#000'):
    """A glyph scaled about the centre, its line as thick as the outer one."""
    b = body.replace(f'stroke-width="{W}"', f'stroke-width="{sw(scale)}"')
    b = recolor(b, color)
    tx, ty = cx - 12 * scale, cy - 12 * scale
    return f'<g transform="translate({tx:.3f} {ty:.3f}) scale({scale})">{b}</g>'

def rrect(x, y, w, h, r):
    return (f'M{x+r} {y} H{x+w-r} A{r} {r} 0 0 1 {x+w} {y+r} V{y+h-r} A{r} {r} 0 0 1 {x+w-r} {y+h} '
            f'H{x+r} A{r} {r} 0 0 1 {x} {y+h-r} V{y+r} A{r} {r} 0 0 1 {x+r} {y} Z')

def star(cx, cy, r, k=0.28):
    pts = []
    for i in range(8):
        a = math.pi / 4 * i - math.pi / 2
        rr = r if i % 2 == 0 else r * k
        pts.append(f'{cx + rr*math.cos(a):.2f} {cy + rr*math.sin(a):.2f}')
    return 'M' + ' L'.join(pts) + ' Z'

def seal(cx=12, cy=12, r1=9.6, r2=8.0, n=12):
    pts = []
    for i in range(2 * n):
        a = math.pi / n * i
        rr = r1 if i % 2 == 0 else r2
        pts.append(f'{cx + rr*math.cos(a):.2f} {cy + rr*math.sin(a):.2f}')
    return 'M' + ' L'.join(pts) + ' Z'

def gear(cx, cy, r, teeth=8, depth=1.8):
    pts = []
    for i in range(teeth * 4):
        a = 2 * math.pi * i / (teeth * 4)
        rr = r if (i % 4) in (0, 1) else r - depth
        pts.append(f'{cx + rr*math.cos(a):.2f} {cy + rr*math.sin(a):.2f}')
    return 'M' + ' L'.join(pts) + ' Z'

# --- Glyphs ---
CHECK = stroke('M5.5 12.5 L10 17 L18.5 7.5')
XMARK = stroke('M6.5 6.5 L17.5 17.5 M17.5 6.5 L6.5 17.5')
MINUS = stroke('M5.5 12 H18.5')
PLUS = stroke('M12 5.5 V18.5 M5.5 12 H18.5')
EXCL = stroke('M12 5.5 V13.5') + dot(12, 18, 1.3)
INFO = dot(12, 6.5, 1.3) + stroke('M12 10.5 V18')
QUEST = stroke('M8.8 8.6 A3.3 3.3 0 1 1 13.7 11.5 C12.6 12.2 12 12.9 12 14.2') + dot(12, 18, 1.3)
DOTS = dot(5.5, 12, 1.7) + dot(12, 12, 1.7) + dot(18.5, 12, 1.7)
CIRCLE_D = 'M12 2.5 A9.5 9.5 0 1 1 11.99 2.5 Z'
OCTAGON = 'M8.1 2.6 H15.9 L21.4 8.1 V15.9 L15.9 21.4 H8.1 L2.6 15.9 V8.1 Z'
TRIANGLE = 'M12 3.2 L21.6 20 H2.4 Z'
SHIELD = 'M12 2.8 L19.8 5.8 V11.5 C19.8 16.2 16.5 19.6 12 21.3 C7.5 19.6 4.2 16.2 4.2 11.5 V5.8 Z'
UTURN = stroke('M9 5 L4.5 9.5 L9 14 M4.5 9.5 H14.5 A5 5 0 0 1 14.5 19.5 H10.5')
ARROW_DOWN = stroke('M12 5.5 V18 M7 13 L12 18 L17 13')
ARROW_UP = stroke('M12 18.5 V6 M7 11 L12 6 L17 11')
LOCK = filled(rrect(5, 10.5, 14, 10.5, 2.2)) + stroke('M8 10.5 V7.5 A4 4 0 0 1 16 7.5 V10.5')
LOCK_KEYHOLE = dot(12, 15.2, 1.5, '#fff') + stroke('M12 15.5 V18', '').replace('#000', '#fff')
PAUSE = stroke('M9.5 7 V17 M14.5 7 V17')
CIRCLEPATH = (stroke('M5.2 10.5 A7 7 0 0 1 17.8 8.2') + stroke('M18.8 13.5 A7 7 0 0 1 6.2 15.8')
              + stroke('M18.3 3.8 V8.3 H13.8') + stroke('M5.7 20.2 V15.7 H10.2'))
DOC = 'M6 2.8 H14 L19 7.8 V20 A1.2 1.2 0 0 1 17.8 21.2 H6.2 A1.2 1.2 0 0 1 5 20 V4 A1.2 1.2 0 0 1 6.2 2.8 Z'
CLOUD = 'M7.2 19 H17.3 A4.4 4.4 0 0 0 18 10.3 A6.2 6.2 0 0 0 6.3 9.2 A4.9 4.9 0 0 0 7.2 19 Z'
FOLDER = ('M3 7 A1.8 1.8 0 0 1 4.8 5.2 H9.4 L11.4 7.2 H19.2 A1.8 1.8 0 0 1 21 9 V17.6 '
          'A1.8 1.8 0 0 1 19.2 19.4 H4.8 A1.8 1.8 0 0 1 3 17.6 Z')
PERSON = ring(12, 9.5, 3.3) + stroke('M6.3 18.6 C7.8 15.4 16.2 15.4 17.7 18.6')
SQUARE_ON_BACK = rrect(8.5, 3, 12.5, 12.5, 2.2)
SQUARE_ON_FRONT = rrect(3, 8.5, 12.5, 12.5, 2.2)

def badge(glyph):
    """A small filled disc at the bottom right with a glyph cut into it."""
    return (dot(18, 18, 6.2, '#fff') + dot(18, 18, 4.8) + inner(glyph, 0.36, 18, 18, '#fff'))

def circled(glyph, scale=0.62):
    return ring(12, 12, 9.5) + inner(glyph, scale)

def circled_fill(glyph, scale=0.6):
    return dot(12, 12, 10) + inner(glyph, scale, color='#fff')

S = {}
S['checkmark'] = CHECK
S['xmark'] = XMARK
S['minus'] = MINUS
S['ellipsis'] = DOTS
S['circle'] = ring(12, 12, 9)
S['checkmark.circle'] = circled(CHECK)
S['checkmark.circle.fill'] = circled_fill(CHECK)
S['info.circle'] = circled(INFO)
S['info.circle.fill'] = circled_fill(INFO)
S['arrow.down.circle'] = circled(ARROW_DOWN)
S['pencil.circle'] = ring(12, 12, 9.5) + stroke('M8.5 15.5 L9 12.8 L14.6 7.2 L16.8 9.4 L11.2 15 Z M13.4 8.4 L15.6 10.6')
S['pause.circle.fill'] = circled_fill(PAUSE, 1)
S['lock.circle.fill'] = dot(12, 12, 10) + inner(LOCK.replace('#000', '#fff') + recolor(LOCK_KEYHOLE, '#000'), 0.55)
S['arrow.uturn.backward'] = UTURN
S['arrow.uturn.backward.circle.fill'] = circled_fill(UTURN, 0.62)
S['arrow.triangle.2.circlepath'] = CIRCLEPATH
S['arrow.triangle.2.circlepath.circle.fill'] = circled_fill(CIRCLEPATH, 0.62)
S['bitcoinsign.circle.fill'] = circled_fill(stroke('M9.5 6.5 V17.5 M9.5 6.5 H13.3 A2.6 2.6 0 0 1 13.3 11.7 H9.5 '
                                                   'M9.5 11.7 H14 A2.9 2.9 0 0 1 14 17.5 H9.5 M11 4.5 V6.5 M11 17.5 V19.5'), 0.62)
S['exclamationmark.triangle'] = stroke(TRIANGLE) + stroke('M12 9.2 V14') + dot(12, 17.1, 1.2)
S['exclamationmark.triangle.fill'] = filled(TRIANGLE) + stroke('M12 9.2 V14').replace('#000', '#fff') + dot(12, 17.1, 1.2, '#fff')
S['exclamationmark.octagon.fill'] = filled(OCTAGON) + inner(EXCL, 0.62, color='#fff')
S['xmark.octagon.fill'] = filled(OCTAGON) + inner(XMARK, 0.6, color='#fff')
S['exclamationmark.shield.fill'] = filled(SHIELD) + inner(EXCL, 0.55, 12, 11.6, '#fff')
S['checkmark.shield'] = stroke(SHIELD) + inner(CHECK, 0.55, 12, 11.8)
S['checkmark.shield.fill'] = filled(SHIELD) + inner(CHECK, 0.55, 12, 11.8, '#fff')
S['lock.shield'] = stroke(SHIELD) + inner(LOCK + LOCK_KEYHOLE, 0.48, 12, 12.2)
S['checkmark.seal'] = stroke(seal()) + inner(CHECK, 0.55)
S['checkmark.seal.fill'] = filled(seal()) + inner(CHECK, 0.55, color='#fff')
S['lock'] = stroke(rrect(5, 10.5, 14, 10.5, 2.2)) + stroke('M8 10.5 V7.5 A4 4 0 0 1 16 7.5 V10.5')
S['lock.fill'] = LOCK + LOCK_KEYHOLE
S['checklist'] = stroke('M3.8 6 L5.5 7.7 L8.3 4.8 M11.5 6.5 H20.5 M3.8 12 L5.5 13.7 L8.3 10.8 M11.5 12.5 H20.5 '
                        'M3.8 18 L5.5 19.7 L8.3 16.8 M11.5 18.5 H20.5')
S['trash'] = stroke('M4 6.5 H20 M9.5 6.5 V4.3 H14.5 V6.5 M6 6.5 L7 19.8 A1.3 1.3 0 0 0 8.3 21 H15.7 '
                    'A1.3 1.3 0 0 0 17 19.8 L18 6.5 M10 10.5 V17 M14 10.5 V17')
ARCHIVE = stroke(rrect(3, 4, 18, 5, 1.2)) + stroke('M4.5 9 V19 A1.2 1.2 0 0 0 5.7 20.2 H18.3 A1.2 1.2 0 0 0 19.5 19 V9 M10 13 H14')
S['archivebox'] = ARCHIVE
S['archivebox.fill'] = filled(rrect(3, 3.5, 18, 5, 1.2)) + filled('M4.5 9.8 H19.5 V19 A1.2 1.2 0 0 1 18.3 20.2 H5.7 A1.2 1.2 0 0 1 4.5 19 Z') + stroke('M10 13.3 H14').replace('#000', '#fff')
BOX = 'M12 2.8 L20.5 7 V17 L12 21.2 L3.5 17 V7 Z'
S['shippingbox'] = stroke(BOX) + stroke('M3.5 7 L12 11.2 L20.5 7 M12 11.2 V21.2 M7.8 4.9 L16.2 9.1')
S['shippingbox.fill'] = filled(BOX) + stroke('M3.5 7 L12 11.2 L20.5 7 M12 11.2 V21.2 M7.8 4.9 L16.2 9.1').replace('#000', '#fff')
S['clock.arrow.circlepath'] = (stroke('M4.6 12 A7.6 7.6 0 1 0 6.8 6.6') + stroke('M3.9 3.9 V8 H8')
                               + stroke('M12 8 V12.2 L15 14'))
S['arrow.clockwise'] = stroke('M18.8 13 A7 7 0 1 1 16.9 7') + stroke('M18.3 3.2 V7.6 H13.9')
S['arrow.left.arrow.right'] = stroke('M4 8.5 H19 M15.5 5 L19 8.5 L15.5 12 M20 15.5 H5 M8.5 12 L5 15.5 L8.5 19')
S['arrow.triangle.branch'] = stroke('M7 3.5 V20.5 M7 15 C7 10.5 17 12.5 17 5 M13.8 7.8 L17 4.6 L20.2 7.8')
S['arrow.triangle.merge'] = stroke('M6 3.5 C6 10 12 10.5 12 15 V20.5 M18 3.5 C18 10 12 10.5 12 15 M8.8 17.7 L12 20.9 L15.2 17.7')
S['arrow.up.forward.app'] = stroke('M11 4 H8 A4 4 0 0 0 4 8 V16 A4 4 0 0 0 8 20 H16 A4 4 0 0 0 20 16 V13') + stroke('M10.5 13.5 L19.5 4.5 M14 4.5 H19.5 V10')
S['arrow.up.forward.square'] = stroke('M11 4 H6 A2 2 0 0 0 4 6 V18 A2 2 0 0 0 6 20 H18 A2 2 0 0 0 20 18 V13') + stroke('M10.5 13.5 L19.5 4.5 M14 4.5 H19.5 V10')
S['app.badge'] = stroke(rrect(3, 5.5, 15.5, 15.5, 4)) + dot(18.3, 5.7, 5.2, '#fff') + dot(18.3, 5.7, 3.6)
S['bird.fill'] = filled('M2.8 13 C6 13.3 8 11.5 9 8.5 C10 5.5 12.8 4.2 15.5 5 L19.5 4.2 L17.6 6.8 C18.7 9.6 18.2 13.2 15.3 16 '
                        'C12.6 18.6 8.2 19.5 4 18.3 L7 16.4 C5 15.9 3.5 14.8 2.8 13 Z')
S['building.2.fill'] = (filled(rrect(3, 3, 10, 18, 1.2)) + filled(rrect(14.5, 9, 6.5, 12, 1.2))
                        + ''.join(dot(x, y, 0.9, '#fff') for x in (6, 10) for y in (6.5, 10, 13.5))
                        + filled('M6.5 17 H9.5 V21 H6.5 Z', '#fff') + dot(17.7, 12.5, 0.9, '#fff') + dot(17.7, 16, 0.9, '#fff'))
S['building.columns.fill'] = (filled('M12 2.8 L21 7.5 V9 H3 V7.5 Z') + filled('M4.5 10.3 H7.3 V17.5 H4.5 Z M10.6 10.3 H13.4 V17.5 H10.6 Z M16.7 10.3 H19.5 V17.5 H16.7 Z')
                              + filled(rrect(2.5, 18.6, 19, 2.6, 0.8)))
S['chevron.left.forwardslash.chevron.right'] = stroke('M8 7 L3 12 L8 17 M16 7 L21 12 L16 17 M14 4.8 L10 19.2')
S['circle.grid.3x3.fill'] = ''.join(dot(x, y, 2.1) for x in (5, 12, 19) for y in (5, 12, 19))
S['icloud'] = stroke(CLOUD)
S['cloud.fill'] = filled(CLOUD)
S['icloud.fill'] = filled(CLOUD)
S['icloud.and.arrow.down'] = stroke(CLOUD) + inner(ARROW_DOWN, 0.45, 12, 14)
S['icloud.and.arrow.up'] = stroke(CLOUD) + inner(ARROW_UP, 0.45, 12, 14)
S['icloud.slash'] = stroke(CLOUD) + stroke('M3.5 3.5 L20.5 20.5', '').replace('#000', '#fff').replace(f'stroke-width="{W}"', 'stroke-width="4.6"') + stroke('M3.5 3.5 L20.5 20.5')
S['creditcard.fill'] = filled(rrect(2, 5, 20, 14, 2.5)) + filled('M2 8.5 H22 V11 H2 Z', '#fff') + filled(rrect(5, 14.5, 5, 1.8, 0.9), '#fff')
S['curlybraces'] = stroke('M9 4 H8.2 A2.2 2.2 0 0 0 6 6.2 V9.8 A2.2 2.2 0 0 1 3.8 12 A2.2 2.2 0 0 1 6 14.2 V17.8 A2.2 2.2 0 0 0 8.2 20 H9 '
                          'M15 4 H15.8 A2.2 2.2 0 0 1 18 6.2 V9.8 A2.2 2.2 0 0 0 20.2 12 A2.2 2.2 0 0 0 18 14.2 V17.8 A2.2 2.2 0 0 1 15.8 20 H15')
CYL_BODY = 'M4.5 6 A7.5 2.8 0 0 1 19.5 6 V18 A7.5 2.8 0 0 1 4.5 18 Z'
S['cylinder.split.1x2'] = stroke(CYL_BODY) + stroke('M4.5 6 A7.5 2.8 0 0 0 19.5 6 M4.5 12 A7.5 2.8 0 0 0 19.5 12')
S['cylinder.split.1x2.fill'] = filled(CYL_BODY) + stroke('M4.5 6 A7.5 2.8 0 0 0 19.5 6 M4.5 12 A7.5 2.8 0 0 0 19.5 12').replace('#000', '#fff')
S['diamond.fill'] = filled('M12 2.8 L21.2 12 L12 21.2 L2.8 12 Z')
S['doc'] = stroke(DOC) + stroke('M14 2.8 V7.8 H19')
S['doc.fill'] = filled(DOC) + stroke('M14 2.8 V7.8 H19').replace('#000', '#fff')
S['doc.badge.plus'] = S['doc'] + badge(PLUS)
S['doc.badge.minus'] = S['doc'] + badge(MINUS)
S['doc.badge.ellipsis'] = S['doc'] + badge(DOTS)
S['doc.text.magnifyingglass'] = (stroke(DOC) + stroke('M14 2.8 V7.8 H19 M8 10.5 H13 M8 13.5 H11') + dot(15.5, 16, 5, '#fff')
                                 + ring(14.8, 15.3, 2.9) + stroke('M17 17.5 L19.8 20.3'))
S['doc.on.doc'] = stroke(rrect(8.5, 2.5, 11.5, 14.5, 1.6)) + filled(rrect(3.4, 6.4, 12.2, 15.2, 2), '#fff') + stroke(rrect(4, 7, 11.5, 14.5, 1.6))
S['doc.on.doc.fill'] = filled(rrect(8.5, 2.5, 11.5, 14.5, 1.6)) + filled(rrect(2.8, 5.8, 13.4, 16.4, 2.4), '#fff') + filled(rrect(4, 7, 11.5, 14.5, 1.6))
S['externaldrive'] = stroke(rrect(2.8, 7, 18.4, 10, 2.2)) + stroke('M2.8 12.8 H21.2') + dot(17.5, 15, 0.9)
S['folder'] = stroke(FOLDER)
S['folder.badge.plus'] = stroke(FOLDER) + badge(PLUS)
S['folder.badge.questionmark'] = stroke(FOLDER) + badge(QUEST)
S['gearshape.2.fill'] = (filled(gear(9, 9.5, 6.8)) + dot(9, 9.5, 2.3, '#fff') + dot(16.5, 17, 5.6, '#fff')
                         + filled(gear(16.5, 17, 4.6, 7, 1.3)) + dot(16.5, 17, 1.5, '#fff'))
S['globe'] = ring(12, 12, 9.3) + stroke('M12 2.7 C8 6.5 8 17.5 12 21.3 C16 17.5 16 6.5 12 2.7 M3 9 H21 M3 15 H21')
HAMMER_HEAD = 'M5 5.5 L12.5 3.5 L15.5 6.5 L14 8 L16 10 L13.5 12.5 L11.5 10.5 L9 13 L6.5 10.5 L9 8 Z'
S['hammer'] = stroke('M4 5.2 L11.8 3.2 L15 6.4 L10 11.4 L7 8.4 L9 6.4 Z') + stroke('M11.5 9.9 L20 18.4 A1.5 1.5 0 0 1 17.9 20.5 L9.4 12')
S['hammer.fill'] = filled('M4 5.2 L11.8 3.2 L15 6.4 L10 11.4 L7 8.4 L9 6.4 Z') + filled('M11.5 9.9 L20 18.4 A1.5 1.5 0 0 1 17.9 20.5 L9.4 12 Z')
S['hare.fill'] = (filled('M4 17 C4 12.5 8 10.5 12 10.5 C13.5 10.5 14.5 9.5 15 8 L14 3.5 C13.8 2.6 15 2.4 15.5 3.2 L17.6 7.4 '
                         'C19.6 7.7 21 9.2 21 11 C21 12.5 19.8 13 18.8 13 L17.5 13 C17 16 15 18.5 12 18.8 H6 C5 18.8 4 18.2 4 17 Z')
                  + dot(18.2, 10, 0.8, '#fff'))
S['hourglass'] = stroke('M6 3 H18 M6 21 H18 M7.5 3 C7.5 8 12 9.8 12 12 C12 14.2 7.5 16 7.5 21 M16.5 3 C16.5 8 12 9.8 12 12 C12 14.2 16.5 16 16.5 21')
S['house.fill'] = filled('M3 11.2 L12 3.5 L21 11.2 L20 12.3 L19 11.5 V20.5 H14.5 V15 H9.5 V20.5 H5 V11.5 L4 12.3 Z')
S['iphone.gen3'] = stroke(rrect(6.5, 2.5, 11, 19, 2.2)) + stroke('M10.5 5 H13.5') + ring(12, 18.3, 1)
KEY = (dot(7, 12, 4.7) + dot(5.6, 12, 1.4, '#fff') + filled('M10.5 10.8 H21 V13.2 H19.5 V15.8 H17.3 V13.2 H16 V15 H13.8 V13.2 H10.5 Z'))
S['key.horizontal.fill'] = KEY
S['key.fill'] = f'<g transform="rotate(-45 12 12)">{KEY}</g>'
S['lifepreserver.fill'] = (dot(12, 12, 9.8) + dot(12, 12, 4.4, '#fff')
                           + stroke('M5.1 5.1 L8.9 8.9 M18.9 5.1 L15.1 8.9 M5.1 18.9 L8.9 15.1 M18.9 18.9 L15.1 15.1').replace('#000', '#fff').replace(f'stroke-width="{W}"', 'stroke-width="3.4"'))
S['link'] = stroke('M9.5 14.5 L14.5 9.5 M10.4 8.1 L12.6 5.9 A3.8 3.8 0 0 1 18.1 11.4 L15.9 13.6 M13.6 15.9 L11.4 18.1 A3.8 3.8 0 0 1 5.9 12.6 L8.1 10.4')
S['magnifyingglass'] = ring(10.3, 10.3, 6.3) + stroke('M15 15 L20.5 20.5')
S['menubar.dock.rectangle'] = stroke(rrect(2.5, 4, 19, 16, 2.5)) + stroke('M2.5 8.2 H21.5') + filled(rrect(7, 15.5, 10, 2, 1))
S['moon'] = stroke('M19.8 14.6 A8.4 8.4 0 1 1 9.4 4.2 A6.8 6.8 0 0 0 19.8 14.6 Z')
S['note.text'] = stroke(rrect(4, 3, 16, 18, 2.4)) + stroke('M8 8 H16 M8 12 H16 M8 16 H13')
S['person.crop.circle'] = ring(12, 12, 9.5) + PERSON
S['person.text.rectangle.fill'] = (filled(rrect(2, 4.5, 20, 15, 2.5)) + dot(8, 10.3, 2.3, '#fff')
                                   + filled('M4.5 16.5 C4.8 14 11.2 14 11.5 16.5 Z', '#fff')
                                   + stroke('M14 9.5 H19 M14 12.5 H19 M14 15.5 H17').replace('#000', '#fff'))
S['point.3.connected.trianglepath.dotted'] = (stroke('M5 18 L12 5.5 L19 18 Z', ' stroke-dasharray="0.1 3.2"')
                                              + dot(5, 18, 2.4) + dot(12, 5.5, 2.4) + dot(19, 18, 2.4))
S['rectangle.portrait.and.arrow.right'] = stroke('M13 6 V4.2 A1.2 1.2 0 0 0 11.8 3 H5.2 A1.2 1.2 0 0 0 4 4.2 V19.8 A1.2 1.2 0 0 0 5.2 21 H11.8 A1.2 1.2 0 0 0 13 19.8 V18 M9 12 H21 M17.5 8.5 L21 12 L17.5 15.5')
S['server.rack'] = ''.join(stroke(rrect(3, y, 18, 5, 1.5)) + dot(7, y + 2.5, 0.9) for y in (3, 9.5, 16))
S['sparkles'] = filled(star(10, 13, 8.2)) + filled(star(18, 5.5, 3.6)) + filled(star(18.5, 18.5, 2.8))
S['square.and.arrow.down'] = stroke('M8 9 H6.2 A1.2 1.2 0 0 0 5 10.2 V19.8 A1.2 1.2 0 0 0 6.2 21 H17.8 A1.2 1.2 0 0 0 19 19.8 V10.2 A1.2 1.2 0 0 0 17.8 9 H16 M12 3 V15 M8.5 11.5 L12 15 L15.5 11.5')
S['square.on.square'] = stroke(SQUARE_ON_BACK) + filled(rrect(2.4, 7.9, 13.7, 13.7, 2.6), '#fff') + stroke(SQUARE_ON_FRONT)
S['square.on.square.dashed'] = stroke(SQUARE_ON_BACK, ' stroke-dasharray="2.2 2.4"') + filled(rrect(2.4, 7.9, 13.7, 13.7, 2.6), '#fff') + stroke(SQUARE_ON_FRONT)
S['square.on.square.fill'] = filled(SQUARE_ON_BACK) + filled(rrect(1.8, 7.3, 14.9, 14.9, 3), '#fff') + filled(SQUARE_ON_FRONT)
LAYERS = ('M12 3 L21 7.5 L12 12 L3 7.5 Z', 'M3 12 L12 16.5 L21 12', 'M3 16.5 L12 21 L21 16.5')
S['square.stack.3d.up'] = stroke(LAYERS[0]) + stroke(LAYERS[1]) + stroke(LAYERS[2])
S['square.stack.3d.up.fill'] = filled(LAYERS[0]) + stroke(LAYERS[1]) + stroke(LAYERS[2])
S['stop.fill'] = filled(rrect(5, 5, 14, 14, 2.6))
S['swift'] = filled('M14.8 3.6 C18.6 6.3 20.4 10.9 19.2 14.7 C20.6 16.5 20.8 18.3 20.4 19.2 C19.6 17.9 18.2 17.6 17.3 17.9 '
                    'C14.2 19.6 9.6 19.4 5.2 15.8 C3.9 14.7 3 13.6 3 13.6 C6.2 15.9 10.3 16.4 13 15 C9.6 12.6 6.8 9.4 5 7 '
                    'C7.4 9.1 10.2 11 11.9 12 C9.6 9.8 7.8 7.4 6.9 5.9 C10.2 9 13.3 11.1 15.3 12.3 C16.4 9.5 16.2 6.4 14.8 3.6 Z')
S['terminal.fill'] = filled(rrect(2, 4, 20, 16, 2.6)) + stroke('M6.5 9 L9.8 12 L6.5 15 M12 15.5 H17').replace('#000', '#fff')
S['wifi'] = stroke('M2.8 9.2 A13 13 0 0 1 21.2 9.2 M5.9 12.6 A8.6 8.6 0 0 1 18.1 12.6 M9 16 A4.3 4.3 0 0 1 15 16') + dot(12, 19.2, 1.5)

# The GitHub mark as this app draws it: a cat's head and shoulders cut out of a disc.
CAT = ('M7.2 11.6 C7.2 10.2 7.6 9.1 8.2 8.3 L7.9 5.9 L10.1 7.2 C10.7 7 11.3 6.9 12 6.9 C12.7 6.9 13.3 7 13.9 7.2 '
       'L16.1 5.9 L15.8 8.3 C16.4 9.1 16.8 10.2 16.8 11.6 C16.8 14.2 15 15.4 13.6 15.8 C14 16.2 14.2 16.8 14.2 17.6 '
       'V21.4 H9.8 V17.6 C9.8 16.8 10 16.2 10.4 15.8 C9 15.4 7.2 14.2 7.2 11.6 Z')
S['github'] = (dot(12, 12, 10) + filled(CAT, '#fff')
               + '<path d="M9.8 18.7 C8.3 19.1 7.5 18.3 6.9 17.3" fill="none" stroke="#fff" stroke-width="1.3"/>')

def write():
    folder = os.path.join(HERE, 'svg')
    os.makedirs(folder, exist_ok=True)
    for old in os.listdir(folder):
        if old.endswith('.svg'):
            os.remove(os.path.join(folder, old))
    for name, body in sorted(S.items()):
        with open(os.path.join(folder, name + '.svg'), 'w') as f:
            f.write('<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24" '
                    'stroke-linecap="round" stroke-linejoin="round">' + body + '</svg>\n')
    with open(os.path.join(HERE, 'symbols.qrc'), 'w') as f:
        f.write('<!DOCTYPE RCC><RCC version="1.0">\n<qresource prefix="/ot/symbols">\n')
        for name in sorted(S):
            f.write(f'  <file alias="{name}.svg">svg/{name}.svg</file>\n')
        f.write('</qresource>\n</RCC>\n')
    print(len(S), 'symbols')

if __name__ == '__main__':
    write()
