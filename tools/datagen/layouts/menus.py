# Writes data/Kestrane/environments/menus.objects.xml: the menus laid out in
# rows and columns from one table, so the positions stay consistent. Run as
#   python3 tools/datagen/layouts/menus.py data/Kestrane/environments/menus.objects.xml
import sys
T='\t'
out=[]
def w(depth, s): out.append(T*depth+s)

FONT='menu'
NORMAL='0.86 0.88 0.92 1.0'
HIGH='1.0 0.78 0.25 1.0'
SELECTED='1.0 0.95 0.7 1.0'

def option(d, name, oid, key, x, y, slider=False, caption=None):
    w(d, f'<node name="{name}" position="{x:.1f} {y:.1f}">')
    sl = ' isSlider="true"' if slider else ''
    w(d+1, f'<ListOption id="{oid}" highlightColor="{HIGH}" selectedColor="{SELECTED}"{sl} />')
    w(d+1, f'<LocalizedLabel font="{FONT}" text="{key}" blendColor="{NORMAL}" />')
    if not slider:
        w(d+1, f'<Button pressedEvent="select" touchLayer="UI" />')
    if slider:
        w(d+1, '<node name="left" scale="-0.5 0.5">')
        w(d+2, '<SpriteRenderer texture="menuArrow" size="32.0 32.0" blendColor="1.0 0.78 0.25 0.0" />')
        w(d+1, '</node>')
        w(d+1, '<node name="right" scale="0.5 0.5">')
        w(d+2, '<SpriteRenderer texture="menuArrow" size="32.0 32.0" blendColor="1.0 0.78 0.25 0.0" />')
        w(d+1, '</node>')
    w(d, '</node>')

def caption(d, name, key, x, y, align=None):
    a = f' alignment="{align}"' if align else ''
    w(d, f'<node name="{name}" position="{x:.1f} {y:.1f}">')
    w(d+1, f'<LocalizedLabel font="{FONT}" text="{key}" blendColor="{NORMAL}"{a} />')
    w(d, '</node>')

def pointer(d, x, y, rot):
    w(d, f'<node name="pointer" position="{x:.1f} {y:.1f}" rotation="{rot}" scale="0.6 0.6">')
    w(d+1, f'<SpriteRenderer texture="menuArrow" size="32.0 32.0" blendColor="{HIGH}" />')
    w(d, '</node>')

def panel(d, wdt, hgt):
    w(d, f'<RectRenderer size="{wdt:.1f} {hgt:.1f}" blendColor="0.07 0.09 0.14 0.88" layerZ="0.0" />')

def row_menu(name, entries, title):
    # a row: the pointer under the highlighted entry moves along x
    n=len(entries); step=180.0 if n<=6 else 168.0
    w(1, f'<node name="{name}" layer="UI" active="false">')
    panel(2, step*n+60, 150.0)
    caption(2, 'heading', title, 0.0, 40.0)
    w(2, '<node name="knobgroup">')
    w(3, '<node name="list">')
    w(4, '<List autolayout="false" horizontal="true" />')
    w(3, '</node>')
    x0 = -step*(n-1)/2
    for i,(nm,key) in enumerate(entries):
        option(3, nm, i, key, x0+i*step, -10.0)
    pointer(3, x0, -42.0, '1.5708')
    w(2, '</node>')
    w(1, '</node>')

def column_menu(name, question_keys, entries, width=560.0, extra=None):
    n=len(entries)
    lines=len(question_keys)
    top = 30.0*lines
    height = 60.0 + 34.0*lines + 44.0*n + (extra[1] if extra else 0)
    w(1, f'<node name="{name}" layer="UI" active="false">')
    panel(2, width, height)
    y = height/2 - 40.0
    for i,key in enumerate(question_keys):
        caption(2, f'question{i}', key, 0.0, y); y -= 34.0
    if extra:
        y = extra[0](y)
    w(2, '<node name="knobgroup">')
    w(3, '<node name="list">')
    w(4, '<List autolayout="false" horizontal="false" />')
    w(3, '</node>')
    y -= 10.0
    ys=[]
    for i,(nm,key) in enumerate(entries):
        option(3, nm, i, key, 0.0, y); ys.append(y); y -= 44.0
    pointer(3, -width/2+40.0, ys[0], '0.0')
    w(2, '</node>')
    w(1, '</node>')

w(0,'<root>')
# Dims the level behind the menus; the game level switches it with the pause.
w(1,'<node name="menuBackground" layer="UI" active="false">')
w(2,'<RectRenderer size="4000.0 4000.0" blendColor="0.0 0.0 0.0 0.55" />')
w(1,'</node>')
row_menu('mainMenu', [('resume','menuResume'),('controls','menuControls'),('statistics','menuStatistics'),
    ('editor','menuEditor'),('settings','menuSettings'),('newGame','menuNewGame'),('quit','menuQuit')], 'menuPaused')
row_menu('editorMainMenu', [('resume','menuResume'),('newGame','menuNewGame'),('editor','menuEditor'),
    ('settings','menuSettings'),('mainGame','menuMainGame'),('quit','menuQuit')], 'menuPaused')
column_menu('newGameMenu', ['askNewGame'], [('yes','menuYes'),('no','menuNo')])
column_menu('quitMenu', ['askQuit'], [('yes','menuYes'),('no','menuNo')])
column_menu('returnToMainGameMenu', ['askMainGame'], [('yes','menuYes'),('no','menuNo')])

# settings: captions on the left, the sliders' values on the right
w(1,'<node name="settingsMenu" layer="UI" active="false">')
panel(2, 640.0, 380.0)
caption(2,'heading','menuSettings',0.0,150.0)
w(2,'<node name="knobgroup">')
w(3,'<node name="list">'); w(4,'<List autolayout="false" horizontal="false" />'); w(3,'</node>')
rows=[('fullscreen','settingFullscreen','switchSteps'),('mouse','settingMouse','switchSteps'),
      ('postProcessing','settingPostProcessing','switchSteps'),('musicVolume','settingMusic','volumeSteps'),
      ('sfxVolume','settingSfx','volumeSteps')]
y=100.0
for i,(nm,cap,steps) in enumerate(rows):
    caption(3, nm+'Caption', cap, -110.0, y)
    option(3, nm, i, steps, 170.0, y, slider=True); y-=44.0
option(3,'back',5,'menuBack',0.0,y-10.0)
pointer(3,-290.0,100.0,'0.0')
w(2,'</node>')
w(1,'</node>')

# controls: the key of each action, read from the key mapping
w(1,'<node name="controlsMenu" layer="UI" active="false">')
panel(2, 560.0, 420.0)
caption(2,'heading','menuControls',0.0,170.0)
w(2,'<node name="key_buttons">')
actions=[('flap','actionFlap'),('fold','actionFold'),('grab','actionGrab'),('dispense','actionDash'),
         ('left','actionLeft'),('right','actionRight'),('up','actionUp'),('down','actionDown')]
y=120.0
for act,cap in actions:
    w(3,f'<node name="key_{act}" position="120.0 {y:.1f}">')
    w(4,f'<LocalizedLabel font="{FONT}" text="keyUnknown" blendColor="{HIGH}" />')
    w(3,'</node>')
    y-=34.0
w(2,'</node>')
y=120.0
for act,cap in actions:
    caption(2, 'caption_'+act, cap, -110.0, y); y-=34.0
w(2,'<node name="knobgroup">')
w(3,'<node name="list">'); w(4,'<List autolayout="false" horizontal="false" />'); w(3,'</node>')
option(3,'back',0,'menuBack',0.0,-180.0)
pointer(3,-90.0,-180.0,'0.0')
w(2,'</node>')
w(1,'</node>')
w(1,'<node name="statsPanel" layer="UI" active="false">')
panel(2, 560.0, 300.0)
caption(2,'heading','menuStatistics',0.0,110.0)
w(2,'<node name="achievements" position="0.0 40.0">')
w(3,f'<AchievementLabel font="{FONT}" blendColor="{NORMAL}" />')
w(2,'</node>')
w(2,'<node name="knobgroup">')
w(3,'<node name="list">'); w(4,'<List autolayout="false" horizontal="false" />'); w(3,'</node>')
option(3,'back',0,'menuBack',0.0,-110.0)
pointer(3,-90.0,-110.0,'0.0')
w(2,'</node>')
w(1,'</node>')
w(0,'</root>')
open(sys.argv[1],'w').write('\n'.join(out)+'\n')
