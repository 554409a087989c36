#!/usr/bin/env python3
# Writes the command pictures (NN-name.svg) in one palette and stroke weight.
# Run from anywhere: python3 resources/icons/draw_icons.py
import os
O="#44546A"; LINE="#8FA3BA"; BLUE="#2B79D0"; LBLUE="#D6E8FB"; GREEN="#2E9E4F"; Y1="#F0B429"; Y2="#F7CD57"; RED="#E5533D"; ORANGE="#F39C34"
def svg(body): return f'<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32">\n{body}\n</svg>\n'
def page(x=7.5,y=3.5,w=18,h=25,fold=6,fill="#FFFFFF",dash=None):
    d=f"M{x} {y}h{w-fold}l{fold} {fold}v{h-fold}h{-w}z"
    ds=f' stroke-dasharray="{dash}"' if dash else ''
    f=f'<path d="{d}" fill="{fill}" stroke="{O}" stroke-width="1.5" stroke-linejoin="round"{ds}/>'
    if not dash:
        f+=f'\n<path d="M{x+w-fold} {y}v{fold}h{fold}" fill="{LBLUE}" stroke="{O}" stroke-width="1.5" stroke-linejoin="round"/>'
    return f
def lines(x,y,w,n,gap=4,last=None,col=LINE):
    s=""
    for i in range(n):
        ww = last if (last and i==n-1) else w
        s+=f"M{x} {y+i*gap}h{ww}"
    return f'<path d="{s}" stroke="{col}" stroke-width="2" stroke-linecap="round" fill="none"/>'
def magnifier(cx=13,cy=13,r=8.5,fill=LBLUE,inner=""):
    return (f'<path d="M{cx+r*0.7:.1f} {cy+r*0.7:.1f}L28 28" stroke="{O}" stroke-width="4.5" stroke-linecap="round"/>'
            f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="{fill}" stroke="{O}" stroke-width="2.5"/>{inner}')
def arrow_curve(direction):
    # a green arrow curving over the top; direction 'left' (anticlockwise) or 'right'
    if direction=="left":
        return (f'<path d="M24.5 24c2.5-7-1-14-8.5-14H9" fill="none" stroke="{GREEN}" stroke-width="3.5" stroke-linecap="round"/>'
                f'<path d="M11.5 3.5L4 10l7.5 6.5z" fill="{GREEN}" stroke="{GREEN}" stroke-width="1.5" stroke-linejoin="round"/>')
    return (f'<path d="M7.5 24c-2.5-7 1-14 8.5-14H23" fill="none" stroke="{GREEN}" stroke-width="3.5" stroke-linecap="round"/>'
            f'<path d="M20.5 3.5L28 10l-7.5 6.5z" fill="{GREEN}" stroke="{GREEN}" stroke-width="1.5" stroke-linejoin="round"/>')
def shapes():
    return (f'<rect x="4.5" y="17.5" width="10" height="10" rx="1" fill="{LBLUE}" stroke="{O}" stroke-width="1.5"/>'
            f'<path d="M17 27.5l5.5-9.5 5.5 9.5z" fill="{Y2}" stroke="{O}" stroke-width="1.5" stroke-linejoin="round"/>')
def rot(direction):
    # shapes at the bottom, a green arrow turning above them
    if direction=="left":
        a=(f'<path d="M25 14.5A9.5 9.5 0 0 0 8.6 8" fill="none" stroke="{GREEN}" stroke-width="3.2" stroke-linecap="round"/>'
           f'<path d="M4 4.5v8.5h8.5z" fill="{GREEN}" stroke="{GREEN}" stroke-width="1.2" stroke-linejoin="round"/>')
    else:
        a=(f'<path d="M7 14.5A9.5 9.5 0 0 1 23.4 8" fill="none" stroke="{GREEN}" stroke-width="3.2" stroke-linecap="round"/>'
           f'<path d="M28 4.5v8.5h-8.5z" fill="{GREEN}" stroke="{GREEN}" stroke-width="1.2" stroke-linejoin="round"/>')
    return shapes()+a
def dotted_rect(x,y,w,h,fill="none",col=O):
    return f'<rect x="{x}" y="{y}" width="{w}" height="{h}" fill="{fill}" stroke="{col}" stroke-width="1.6" stroke-dasharray="2.4 1.8"/>'
def four_arrows(cx,cy):
    pass

I={}
I["00-copy-to-clipboard"]=(f'<rect x="3.5" y="5.5" width="19" height="23.5" rx="2.5" fill="#C9A46A" stroke="#7A5A2C" stroke-width="1.5"/>'
  f'<rect x="6.5" y="9.5" width="13" height="16.5" fill="#FFFFFF" stroke="#9C8560" stroke-width="1"/>'
  f'<rect x="8.5" y="3" width="9" height="5" rx="1.5" fill="#8D9AAA" stroke="{O}" stroke-width="1.5"/>'
  f'<path d="M30 18.5H16" stroke="{BLUE}" stroke-width="3" stroke-linecap="round"/>'
  f'<path d="M20.5 13.5L15 18.5l5.5 5z" fill="{BLUE}" stroke="{BLUE}" stroke-width="1.5" stroke-linejoin="round"/>')
I["01-contrast"]=(f'<circle cx="16" cy="16" r="12" fill="#FFFFFF" stroke="{O}" stroke-width="2"/>'
  f'<path d="M16 4a12 12 0 0 1 0 24z" fill="#20262E"/>')
I["02-eraser"]=(f'<path d="M4.5 21.5L17 9l10 10-8.5 8.5h-8z" fill="#F3A6B5" stroke="{O}" stroke-width="1.5" stroke-linejoin="round"/>'
  f'<path d="M10.5 15.5l10 10" stroke="{O}" stroke-width="1.5"/><path d="M4.5 21.5l6-6 10 10-2 2h-8z" fill="{LBLUE}" stroke="{O}" stroke-width="1.5" stroke-linejoin="round"/>'
  f'<path d="M18.5 27.5H28" stroke="{O}" stroke-width="1.5" stroke-linecap="round"/>')
I["03-open"]=(f'<path d="M2.5 7.5v19h22V11.5H13l-3-4z" fill="{Y1}" stroke="#9A6B0B" stroke-width="1.5" stroke-linejoin="round"/>'
  f'<path d="M2.5 26.5l4-11h24l-6 11z" fill="{Y2}" stroke="#9A6B0B" stroke-width="1.5" stroke-linejoin="round"/>'
  f'<rect x="16.5" y="17.5" width="13" height="11" rx="1" fill="#FFFFFF" stroke="{O}" stroke-width="1.5"/>'
  f'<path d="M18.5 26.5l3.5-4.5 2.5 3 1.5-1.5 2 3z" fill="{GREEN}"/><circle cx="26" cy="20.5" r="1.4" fill="{ORANGE}"/>')
I["04-picture"]=(f'<rect x="3.5" y="5.5" width="25" height="21" rx="1.5" fill="#FFFFFF" stroke="{O}" stroke-width="1.5"/>'
  f'<rect x="6.5" y="8.5" width="19" height="15" fill="{ORANGE}"/>'
  f'<path d="M6.5 23.5l6-8 4 5 3-3 6 6z" fill="{RED}"/><circle cx="21" cy="12.5" r="2" fill="#FFE28A"/>')
I["05-zoom-in"]=magnifier(inner=f'<path d="M13 9v8M9 13h8" stroke="{BLUE}" stroke-width="2.6" stroke-linecap="round"/>')
I["06-zoom-out"]=magnifier(inner=f'<path d="M9 13h8" stroke="{BLUE}" stroke-width="2.6" stroke-linecap="round"/>')
I["07-copy-text"]=(page(3.5,2.5,15,19,5)+lines(6.5,11,8,2)+
  page(13.5,10.5,15,19,5)+lines(16.5,19,8,3,last=5))
I["08-export-word"]=(page(9.5,2.5,18,26,6)+lines(18,15,6,3)+
  f'<rect x="2.5" y="10.5" width="14" height="14" rx="2" fill="{BLUE}" stroke="#1D5798" stroke-width="1"/>'
  f'<path d="M5 14l1.9 7.5L9.5 15.5l2.6 6L14 14" fill="none" stroke="#FFFFFF" stroke-width="1.8" stroke-linejoin="round" stroke-linecap="round"/>')
I["09-scan"]=(f'<path d="M3.5 14.5l4-5h21v5z" fill="{LBLUE}" stroke="{O}" stroke-width="1.5" stroke-linejoin="round"/>'
  f'<rect x="2.5" y="14.5" width="27" height="11" rx="2" fill="#E3E8EE" stroke="{O}" stroke-width="1.5"/>'
  f'<path d="M5 18.5h22" stroke="{GREEN}" stroke-width="2" stroke-linecap="round"/>'
  f'<circle cx="25.5" cy="22.5" r="1.2" fill="{BLUE}"/><path d="M6 22.5h9" stroke="{LINE}" stroke-width="1.5" stroke-linecap="round"/>')
I["10-crop"]=(dotted_rect(3.5,3.5,16,16)+
  f'<rect x="12.5" y="12.5" width="16" height="16" fill="{BLUE}" stroke="#1D5798" stroke-width="1.5"/>'+
  f'<rect x="12.5" y="12.5" width="7" height="7" fill="{LBLUE}" stroke="#1D5798" stroke-width="1"/>')
I["11-rotate-acw"]=rot("left")
I["12-rotate-cw"]=rot("right")
I["13-sharpen"]=(f'<rect x="2.5" y="5.5" width="21" height="17" fill="#BFE0FA" stroke="{O}" stroke-width="1.5"/>'
  f'<path d="M2.5 22.5l6-7 4 4 4-6 7 9z" fill="{GREEN}" opacity="0.85"/><path d="M13 5.5v17" stroke="#FFFFFF" stroke-width="1.5"/>'
  f'<path d="M16 27h9" stroke="{GREEN}" stroke-width="3" stroke-linecap="round"/><path d="M23.5 22.5L29.5 27l-6 4.5z" fill="{GREEN}"/>')
I["14-remove-breaks"]=page()+lines(11,13,11,4,last=7)
I["15-ocr"]=(f'<path d="M4.5 27.5L19 13" stroke="{O}" stroke-width="4" stroke-linecap="round"/>'
  f'<path d="M4.5 27.5L13 19" stroke="#20262E" stroke-width="4" stroke-linecap="round"/>'
  f'<path d="M17.5 14.5l2 2" stroke="#FFFFFF" stroke-width="1.5"/>'
  f'<path d="M22 2.5l1.6 4.3 4.4 0.6-3.4 3 1 4.4-3.6-2.4-3.8 2.3 1.1-4.4-3.3-3 4.5-0.5z" fill="{Y1}" stroke="#B07A05" stroke-width="1" stroke-linejoin="round"/>'
  f'<path d="M29 17l1 1M14 4l-1-1.5M30 9.5h1.5" stroke="{Y1}" stroke-width="1.8" stroke-linecap="round"/>')
I["16-fit-width"]=(magnifier(16,15,6.5)+
  f'<path d="M3 3l5 5M29 3l-5 5M3 29l5-5" stroke="{BLUE}" stroke-width="2.2" stroke-linecap="round"/>'
  f'<path d="M2.5 7.5v-5h5M24.5 2.5h5v5M2.5 24.5v5h5" fill="none" stroke="{BLUE}" stroke-width="2.2" stroke-linecap="round" stroke-linejoin="round"/>')
CH="".join(f'<rect x="{3+i*5}" y="{3+j*5}" width="5" height="5" fill="#C9D3DF"/>' for i in range(5) for j in range(5) if (i+j)%2==0)
I["17-fit-image"]=(f'<rect x="2.5" y="2.5" width="26" height="26" fill="#FFFFFF" stroke="{O}" stroke-width="1"/>'+CH+magnifier(15,14,7.5))
I["18-save-text"]=(page(3.5,2.5,18,25,6)+lines(7,12,9,3,last=5)+
  f'<rect x="14.5" y="15.5" width="15" height="15" rx="1.5" fill="{BLUE}" stroke="#1D5798" stroke-width="1"/>'
  f'<rect x="17.5" y="15.5" width="9" height="5" fill="#FFFFFF"/><rect x="23" y="16.5" width="2" height="3" fill="{BLUE}"/>'
  f'<rect x="17" y="23.5" width="10" height="6" rx="0.5" fill="{LBLUE}"/>')
I["19-selection"]=(dotted_rect(3.5,3.5,20,16)+
  f'<path d="M16 13v15l3.8-3.6 2.6 5.6 2.8-1.3-2.6-5.5 5.2-0.3z" fill="#FFFFFF" stroke="#20262E" stroke-width="1.5" stroke-linejoin="round"/>')
I["20-clear-text"]=page(dash="2.4 1.8").replace('fill="#FFFFFF"','fill="#FFFFFF"',1)
I["21-clear-select"]=dotted_rect(5.5,5.5,21,21)
I["22-tour"]=(f'<path d="M9 24L6 30M23 24l3 6M16 24v5" stroke="#8A5A2B" stroke-width="2.2" stroke-linecap="round"/>'
  f'<rect x="3.5" y="4.5" width="25" height="19" rx="1" fill="#2F5D46" stroke="#8A5A2B" stroke-width="2"/>'
  f'<path d="M7.5 10h9M7.5 14h13M7.5 18h6" stroke="#FFFFFF" stroke-width="1.6" stroke-linecap="round" opacity="0.9"/>'
  f'<path d="M13 2.5h6" stroke="#8A5A2B" stroke-width="2" stroke-linecap="round"/>')
I["23-help"]=(f'<circle cx="16" cy="16" r="13" fill="{BLUE}" stroke="#1D5798" stroke-width="1.5"/>'
  f'<path d="M11.8 12.2a4.3 4.3 0 1 1 6.2 3.9c-1.3 0.7-2 1.5-2 3v0.9" fill="none" stroke="#FFFFFF" stroke-width="3" stroke-linecap="round" stroke-linejoin="round"/>'
  f'<circle cx="16" cy="24" r="1.9" fill="#FFFFFF"/>')
I["24-homepage"]=(f'<rect x="3.5" y="3.5" width="25" height="20" rx="1.5" fill="#FFFFFF" stroke="{O}" stroke-width="1.5"/>'
  f'<path d="M3.5 5a1.5 1.5 0 0 1 1.5-1.5h22a1.5 1.5 0 0 1 1.5 1.5v3h-25z" fill="{BLUE}"/>'
  f'<path d="M7 12.5h8M7 16h6" stroke="{LINE}" stroke-width="1.6" stroke-linecap="round"/>'
  f'<path d="M13.5 20.5L21 14l7.5 6.5" fill="none" stroke="#B03A25" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>'
  f'<path d="M15.5 19v10.5h11V19L21 14.3z" fill="{Y2}" stroke="{O}" stroke-width="1.5" stroke-linejoin="round"/>'
  f'<rect x="19.5" y="23" width="3" height="6.5" fill="{RED}"/>')
I["25-redo"]=(f'<path d="M6 26.5V19a8 8 0 0 1 8-8h9" fill="none" stroke="{GREEN}" stroke-width="3.5" stroke-linecap="round"/>'
  f'<path d="M20.5 4.5L28.5 11l-8 6.5z" fill="{GREEN}" stroke="{GREEN}" stroke-width="1.5" stroke-linejoin="round"/>')
I["26-undo"]=(f'<path d="M26 26.5V19a8 8 0 0 0-8-8H9" fill="none" stroke="{GREEN}" stroke-width="3.5" stroke-linecap="round"/>'
  f'<path d="M11.5 4.5L3.5 11l8 6.5z" fill="{GREEN}" stroke="{GREEN}" stroke-width="1.5" stroke-linejoin="round"/>')
I["27-all-pages"]=('<path d="M9.5 2.5h12l4 4v15h-16z" fill="#D6E8FB" stroke="#44546A" stroke-width="1" stroke-linejoin="round"/><path d="M6.5 5.5h12l4 4v15h-16z" fill="#EAF3FD" stroke="#44546A" stroke-width="1" stroke-linejoin="round"/><path d="M3.5 8.5h12l4 4v17h-16z" fill="#FFFFFF" stroke="#44546A" stroke-width="1" stroke-linejoin="round"/><path d="M6.5 14.5h9M6.5 17.5h10M6.5 20.5h8M6.5 23.5h10" stroke="#8FA3BA" stroke-width="1.2"/><path d="M24 17.5l1.6 4.3 4.4 0.6-3.4 3 1 4.4-3.6-2.4-3.8 2.3 1.1-4.4-3.3-3 4.5-0.5z" fill="#F0B429" stroke="#B07A05" stroke-width="1" stroke-linejoin="round"/>')
I["28-searchable-pdf"]=('<path d="M6.5 2.5h14l6 6v21h-20z" fill="#FFFFFF" stroke="#44546A" stroke-width="1" stroke-linejoin="round"/><path d="M20.5 2.5v6h6" fill="#D6E8FB" stroke="#44546A" stroke-width="1" stroke-linejoin="round"/><path d="M9.5 9.5h8M9.5 12.5h12M9.5 15.5h10" stroke="#8FA3BA" stroke-width="1.2"/><rect x="3.5" y="18.5" width="21" height="9" rx="1.5" fill="#E5533D" stroke="#A8321F" stroke-width="1"/><path d="M7 25.5v-5h2a1.5 1.5 0 0 1 0 3H7M12.5 25.5v-5h1.5a2.5 2.5 0 0 1 0 5zM19 25.5v-5h3M19 23h2.5" fill="none" stroke="#FFFFFF" stroke-width="1.3" stroke-linejoin="round"/>')
d=os.path.dirname(os.path.abspath(__file__))
for k,v in I.items():
    open(f"{d}/{k}.svg","w").write(svg(v))
print(len(I))
