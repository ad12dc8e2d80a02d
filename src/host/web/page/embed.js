// The page inside another site's: `?embed` shows the picture alone, without the bar, with a small
// menu in its corner for the sound and full screen; window.vorx works the same inside it. The
// bar's "Embed" gives the HTML to paste into another site: an iframe of this page at the screen
// shown.
//
// window.vorxEmbed(reading): reading as for place.js, with bar, address(link), place(),
// toggleFullScreen() and startSound().
'use strict';
window.vorxEmbed = function (reading) {
  const embedded = new URLSearchParams(location.search).has('embed');

  // --- The HTML for another site.
  const share = document.createElement('button');
  share.id = 'embed';
  share.type = 'button';
  share.textContent = 'Embed';
  share.title = 'the HTML that shows the reader at this screen in another site';
  const panel = document.createElement('div');
  panel.id = 'embedding';
  panel.hidden = true;
  const label = document.createElement('label');
  label.textContent = 'Paste into another site: ';
  const html = document.createElement('textarea');
  html.readOnly = true;
  html.rows = 3;
  html.cols = 60;
  label.appendChild(html);
  panel.appendChild(label);
  reading.bar.insertBefore(share, reading.bar.querySelector('#sound'));
  reading.bar.appendChild(panel);

  function escaped(text) {
    return text.replace(/&/g, '&amp;').replace(/"/g, '&quot;').replace(/</g, '&lt;');
  }
  // The iframe of this page, embedded, at the screen shown (or the magazine's start).
  function embedHtml() {
    const place = reading.place();
    const link = place && place.link ? place.link : '?at=AQA';
    const address = new URL(reading.address(link));
    if (!address.searchParams.has('embed')) address.search = address.search.replace(/^\?/, '?embed&');
    return '<iframe src="' + escaped(address.href) + '" width="640" height="480" allow="fullscreen; autoplay" ' +
           'style="border: 0" title="vorx"></iframe>';
  }
  share.addEventListener('click', (e) => {
    e.currentTarget.blur();
    panel.hidden = !panel.hidden;
    if (panel.hidden) return;
    html.value = embedHtml();
    html.focus();
    html.select();
    if (navigator.clipboard) navigator.clipboard.writeText(html.value).catch(() => {});
  });

  if (!embedded) return { html: embedHtml };

  // --- Embedded: the picture alone, the menu in its corner.
  document.body.classList.add('embed');
  const menu = document.createElement('button');
  menu.id = 'menu';
  menu.type = 'button';
  menu.textContent = '\u2630';
  menu.setAttribute('aria-label', 'Menu');
  menu.setAttribute('aria-expanded', 'false');
  reading.screen.appendChild(menu);
  menu.addEventListener('click', (e) => {
    e.currentTarget.blur();
    reading.startSound();
    const open = !document.body.classList.contains('menu');
    document.body.classList.toggle('menu', open);
    menu.setAttribute('aria-expanded', String(open));
    window.dispatchEvent(new Event('resize'));
  });
  return { html: embedHtml };
};
