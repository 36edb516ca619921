<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES">
<context>
    <name>DesktopNotifier</name>
    <message>
        <source>%1 (%2)</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>%1 answers again within %2 ms</source>
        <translation>%1 vuelve a responder en menos de %2 ms</translation>
    </message>
    <message>
        <source>%1 answers again</source>
        <translation>%1 vuelve a responder</translation>
    </message>
    <message>
        <source>%1 is losing probes: %2 in a row</source>
        <translation>%1 está perdiendo sondeos: %2 seguidos</translation>
    </message>
    <message>
        <source>%1 answers late: %2 probes in a row at %3 ms or later (up to %4 ms)</source>
        <translation>%1 responde tarde: %2 sondeos seguidos a %3 ms o más (hasta %4 ms)</translation>
    </message>
    <message>
        <source>%1 is losing probes or answering late: %2 in a row (%3 lost, answers up to %4 ms)</source>
        <translation>%1 está perdiendo sondeos o respondiendo tarde: %2 seguidos (%3 perdidos, respuestas de hasta %4 ms)</translation>
    </message>
    <message>
        <source>%1 loses few probes again: %2 of the last %3</source>
        <translation>%1 vuelve a perder pocos sondeos: %2 de los últimos %3</translation>
    </message>
    <message>
        <source>%1 is losing %2 % of its probes: %3 of the last %4</source>
        <translation>%1 está perdiendo el %2 % de sus sondeos: %3 de los últimos %4</translation>
    </message>
</context>
<context>
    <name>Diagnosis</name>
    <message>
        <source>the server</source>
        <extracomment>Where the figures end, after &quot;reaches&quot;/&quot;carries on to&quot;: the server, the last hop polled, or the end of the route</extracomment>
        <translation>el servidor</translation>
    </message>
    <message>
        <source>the last hop polled (hop %s)</source>
        <translation>el último salto sondeado (salto %s)</translation>
    </message>
    <message>
        <source>the end of the route</source>
        <translation>el final de la ruta</translation>
    </message>
    <message>
        <source>the game server itself (hop %s)</source>
        <translation>en el propio servidor del juego (salto %s)</translation>
    </message>
    <message>
        <source>hop %s (the link from this computer to hop %s)</source>
        <translation>en el salto %s (el tramo de este equipo al salto %s)</translation>
    </message>
    <message>
        <source>hop %s (the link from hop %s to hop %s)</source>
        <translation>en el salto %s (el tramo del salto %s al salto %s)</translation>
    </message>
    <message>
        <source>, in %s</source>
        <extracomment>After where the trouble begins: the network of that hop</extracomment>
        <translation>, en la red %s</translation>
    </message>
    <message>
        <source>, in your home network</source>
        <translation>, en tu red doméstica</translation>
    </message>
    <message>
        <source>, in your provider&apos;s network%s</source>
        <extracomment>%s: the provider&apos;s network in brackets, &quot; (AS 64500 EXAMPLE-NET)&quot;, or nothing</extracomment>
        <translation>, en la red de tu proveedor%s</translation>
    </message>
    <message>
        <source>%s, beyond your provider&apos;s network%s</source>
        <extracomment>First %s: the hop&apos;s own network (&quot;, in AS 64510 TRANSIT-NET&quot;) or nothing; then the provider&apos;s network in brackets or nothing</extracomment>
        <translation>%s, más allá de la red de tu proveedor%s</translation>
    </message>
    <message>
        <source>%s, beyond your home network</source>
        <extracomment>%s: the hop&apos;s own network (&quot;, in AS 64510 TRANSIT-NET&quot;) or nothing</extracomment>
        <translation>%s, más allá de tu red doméstica</translation>
    </message>
    <message>
        <source>Check the Wi-Fi, the cables and the router before writing to anyone.</source>
        <translation>Revisa el wifi, los cables y el router antes de escribir a nadie.</translation>
    </message>
    <message>
        <source>Send this report to your provider.</source>
        <translation>Envía este informe a tu proveedor.</translation>
    </message>
    <message>
        <source>Send this report to your provider all the same: it can pass it on to %s.</source>
        <extracomment>%s: the network the trouble begins in, &quot;AS 64510 TRANSIT-NET&quot;</extracomment>
        <translation>Envía este informe a tu proveedor de todos modos: puede reenviarlo a %s.</translation>
    </message>
    <message>
        <source>Send this report to your provider all the same: it can pass it on to the network concerned.</source>
        <translation>Envía este informe a tu proveedor de todos modos: puede reenviarlo a la red afectada.</translation>
    </message>
    <message>
        <source>Tell the game&apos;s support.</source>
        <translation>Avisa al soporte del juego.</translation>
    </message>
    <message>
        <source>Send this report to your provider: it can pass it on if the trouble lies beyond its network.</source>
        <translation>Envía este informe a tu proveedor: puede reenviarlo si el problema está más allá de su red.</translation>
    </message>
    <message>
        <source>The loss that reaches %s begins at %s%s</source>
        <extracomment>%s: where the figures end (&quot;the server&quot;), where it begins (&quot;hop 4 (the link from hop 3 to hop 4)&quot;), whose network that is (&quot;, in your provider&apos;s network&quot;) or nothing</extracomment>
        <translation>La pérdida que llega hasta %s empieza %s%s</translation>
    </message>
    <message>
        <source>The delay that reaches %s begins at %s%s</source>
        <translation>El retardo que llega hasta %s empieza %s%s</translation>
    </message>
    <message>
        <source>The loss and delay that reach %s begin at %s%s</source>
        <translation>La pérdida y el retardo que llegan hasta %s empiezan %s%s</translation>
    </message>
    <message>
        <source>The loss that reaches %s shows from hop %s on, the first hop that answered the test, so it may begin anywhere before it, your home network included</source>
        <extracomment>%s: where the figures end (&quot;the server&quot;), then the hop&apos;s number</extracomment>
        <translation>La pérdida que llega hasta %s aparece a partir del salto %s, el primero que respondió a la prueba, así que puede empezar en cualquier punto anterior, incluida tu red doméstica</translation>
    </message>
    <message>
        <source>The delay that reaches %s shows from hop %s on, the first hop that answered the test, so it may begin anywhere before it, your home network included</source>
        <translation>El retardo que llega hasta %s aparece a partir del salto %s, el primero que respondió a la prueba, así que puede empezar en cualquier punto anterior, incluida tu red doméstica</translation>
    </message>
    <message>
        <source>The loss and delay that reach %s show from hop %s on, the first hop that answered the test, so they may begin anywhere before it, your home network included</source>
        <translation>La pérdida y el retardo que llegan hasta %s aparecen a partir del salto %s, el primero que respondió a la prueba, así que pueden empezar en cualquier punto anterior, incluida tu red doméstica</translation>
    </message>
    <message>
        <source>; the loss begins at %s%s</source>
        <translation>; la pérdida empieza %s%s</translation>
    </message>
    <message>
        <source>; the delay begins at %s%s</source>
        <translation>; el retardo empieza %s%s</translation>
    </message>
    <message>
        <source>The figures cannot tell where the trouble begins: no hop of the route answered the echoes.  Run the Link Test again later.</source>
        <translation>Las cifras no permiten saber dónde empieza el problema: ningún salto de la ruta respondió a los ecos.  Vuelve a hacer la prueba de enlace más tarde.</translation>
    </message>
    <message>
        <source>The figures cannot tell where the trouble begins: the end of the route was sent too few echoes (fewer than %s).  Run the Link Test again later.</source>
        <translation>Las cifras no permiten saber dónde empieza el problema: al final de la ruta se enviaron muy pocos ecos (menos de %s).  Vuelve a hacer la prueba de enlace más tarde.</translation>
    </message>
    <message>
        <source>The figures cannot tell where the trouble begins: the route changed during the test (hop %s and hop %s have the same address).  Run the Link Test again later.</source>
        <translation>Las cifras no permiten saber dónde empieza el problema: la ruta cambió durante la prueba (el salto %s y el salto %s tienen la misma dirección).  Vuelve a hacer la prueba de enlace más tarde.</translation>
    </message>
    <message>
        <source>No loss or delay carries on to %s.</source>
        <extracomment>%s: where the figures end (&quot;the server&quot;, &quot;the last hop polled (hop 7)&quot;)</extracomment>
        <translation>Ninguna pérdida ni retardo llega hasta %s.</translation>
    </message>
    <message>
        <source>  The hops that lose or delay echoes only answer tests slowly, which is no fault on the path.</source>
        <translation>  Los saltos que pierden o retrasan ecos solo responden despacio a las pruebas, lo que no es ningún fallo del camino.</translation>
    </message>
    <message>
        <source>  If the game still lags, run the Link Test again later.</source>
        <translation>  Si el juego sigue con lag, vuelve a hacer la prueba de enlace más tarde.</translation>
    </message>
    <message>
        <source>.  Check the Wi-Fi, the cables and the router first; if they are fine, send this report to your provider.</source>
        <translation>.  Revisa primero el wifi, los cables y el router; si están bien, envía este informe a tu proveedor.</translation>
    </message>
    <message>
        <source>no trouble</source>
        <extracomment>A hop&apos;s finding in the results dialog&apos;s column</extracomment>
        <translation>sin problemas</translation>
    </message>
    <message>
        <source>loss shows from here</source>
        <translation>la pérdida aparece desde aquí</translation>
    </message>
    <message>
        <source>delay shows from here</source>
        <translation>el retardo aparece desde aquí</translation>
    </message>
    <message>
        <source>loss and delay show from here</source>
        <translation>la pérdida y el retardo aparecen desde aquí</translation>
    </message>
    <message>
        <source>loss begins here</source>
        <translation>la pérdida empieza aquí</translation>
    </message>
    <message>
        <source>delay begins here</source>
        <translation>el retardo empieza aquí</translation>
    </message>
    <message>
        <source>loss and delay begin here</source>
        <translation>la pérdida y el retardo empiezan aquí</translation>
    </message>
    <message>
        <source>carries the loss on</source>
        <translation>arrastra la pérdida</translation>
    </message>
    <message>
        <source>carries the delay on</source>
        <translation>arrastra el retardo</translation>
    </message>
    <message>
        <source>carries the loss and delay on</source>
        <translation>arrastra la pérdida y el retardo</translation>
    </message>
    <message>
        <source>only answers tests slowly</source>
        <translation>solo responde despacio a las pruebas</translation>
    </message>
    <message>
        <source>answers no tests</source>
        <translation>no responde a las pruebas</translation>
    </message>
    <message>
        <source>no answer</source>
        <translation>sin respuesta</translation>
    </message>
    <message>
        <source>too few echoes</source>
        <translation>muy pocos ecos</translation>
    </message>
    <message>
        <source>cannot tell</source>
        <translation>no se puede saber</translation>
    </message>
</context>
<context>
    <name>LinkFigures</name>
    <message>
        <source>%s ms average</source>
        <translation>%s ms de media</translation>
    </message>
    <message>
        <source>%s % lost</source>
        <translation>%s % de ecos perdidos</translation>
    </message>
    <message>
        <source>none of %s echoes answered</source>
        <translation>no se respondió ninguno de los %s ecos</translation>
    </message>
    <message>
        <source>%s ms worst</source>
        <translation>%s ms como máximo</translation>
    </message>
    <message>
        <source>jitter %s ms</source>
        <translation>jitter %s ms</translation>
    </message>
    <message>
        <source>bad in %s of %s seconds (%s %)</source>
        <translation>malo en %s de %s segundos (%s %)</translation>
    </message>
    <message>
        <source>the time (%s)</source>
        <extracomment>One cause of a poor grade, with its figure (&quot;480 ms average&quot;)</extracomment>
        <translation>el tiempo (%s)</translation>
    </message>
    <message>
        <source>the loss (%s)</source>
        <extracomment>One cause of a poor grade, with its figure (&quot;12 % lost&quot;)</extracomment>
        <translation>la pérdida (%s)</translation>
    </message>
    <message>
        <source>%s and %s</source>
        <extracomment>Both causes of a poor grade: the time&apos;s, then the loss&apos;s</extracomment>
        <translation>%s y %s</translation>
    </message>
    <message>
        <source>What made it %s: %s.</source>
        <extracomment>Under the verdict of a poor grade: the rating&apos;s name, then its causes</extracomment>
        <translation>Motivo de «%s»: %s.</translation>
    </message>
</context>
<context>
    <name>LinkOpener</name>
    <message>
        <source>No mail program could be started for the address.  Write to %1 from your own mail program.</source>
        <translation>No se pudo abrir ningún programa de correo para la dirección.  Escribe a %1 desde tu propio programa de correo.</translation>
    </message>
    <message>
        <source>No web browser could be started for the link.  Open %1 in your browser yourself.</source>
        <translation>No se pudo abrir ningún navegador web para el enlace.  Abre %1 tú mismo en el navegador.</translation>
    </message>
</context>
<context>
    <name>MessageText</name>
    <message>
        <source>%s is a private address of a home or company network; no WHOIS server knows its owner, so none was asked.</source>
        <translation>%s es una dirección privada de una red doméstica o de empresa; ningún servidor WHOIS conoce a su propietario, así que no se consultó a ninguno.</translation>
    </message>
    <message>
        <source>%s is in the range providers share among their customers (carrier-grade NAT): it belongs to your provider&apos;s network; no WHOIS server knows its owner, so none was asked.</source>
        <translation>%s está en el rango que los proveedores reparten entre sus clientes (NAT de operador): pertenece a la red de tu proveedor; ningún servidor WHOIS conoce a su propietario, así que no se consultó a ninguno.</translation>
    </message>
    <message>
        <source>%s is a link-local address, valid only on its own network link; no WHOIS server knows its owner, so none was asked.</source>
        <translation>%s es una dirección de enlace local, válida solo en su propio enlace de red; ningún servidor WHOIS conoce a su propietario, así que no se consultó a ninguno.</translation>
    </message>
    <message>
        <source>%s is this computer&apos;s own (loopback) address; no WHOIS server knows its owner, so none was asked.</source>
        <translation>%s es la dirección propia de este equipo (loopback); ningún servidor WHOIS conoce a su propietario, así que no se consultó a ninguno.</translation>
    </message>
    <message>
        <source>%s is no address of a host on the Internet; no WHOIS server knows its owner, so none was asked.</source>
        <translation>%s no es la dirección de ningún host de Internet; ningún servidor WHOIS conoce a su propietario, así que no se consultó a ninguno.</translation>
    </message>
</context>
<context>
    <name>NetworkOwner</name>
    <message>
        <source>Network: %s</source>
        <extracomment>Above a WHOIS reply: the network of the row&apos;s address, &quot;AS 64500 EXAMPLE-NET&quot;</extracomment>
        <translation>Red: %s</translation>
    </message>
    <message>
        <source>, also announced by AS %s</source>
        <extracomment>%s: AS numbers, &quot;64501, 64502&quot;</extracomment>
        <translation>, también anunciada por AS %s</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation>desconocido</translation>
    </message>
    <message>
        <source>Prefix: %s</source>
        <translation>Prefijo: %s</translation>
    </message>
    <message>
        <source>, country %s</source>
        <translation>, país %s</translation>
    </message>
    <message>
        <source>Found in the offline database</source>
        <translation>Encontrado en la base de datos sin conexión</translation>
    </message>
    <message>
        <source>Found through DNS</source>
        <translation>Encontrado mediante DNS</translation>
    </message>
</context>
<context>
    <name>QLineEdit</name>
    <message>
        <source>&amp;Undo</source>
        <translation>&amp;Deshacer</translation>
    </message>
    <message>
        <source>&amp;Redo</source>
        <translation>&amp;Rehacer</translation>
    </message>
    <message>
        <source>Cu&amp;t</source>
        <translation>Cor&amp;tar</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Copiar</translation>
    </message>
    <message>
        <source>&amp;Paste</source>
        <translation>&amp;Pegar</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Eliminar</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Seleccionar todo</translation>
    </message>
</context>
<context>
    <name>QPlatformTheme</name>
    <message>
        <source>OK</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>&amp;Yes</source>
        <translation>&amp;Sí</translation>
    </message>
    <message>
        <source>&amp;No</source>
        <translation>&amp;No</translation>
    </message>
</context>
<context>
    <name>QWidgetTextControl</name>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Copiar</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Seleccionar todo</translation>
    </message>
</context>
<context>
    <name>RatingNames</name>
    <message>
        <source>unreachable (no reply)</source>
        <extracomment>The rating of a link without reply: reads in &quot;Link to %s is %s.&quot; and as a cell</extracomment>
        <translation>inalcanzable (sin respuesta)</translation>
    </message>
</context>
<context>
    <name>StringTable</name>
    <message>
        <source>Host Name</source>
        <extracomment>A column title of the results list</extracomment>
        <translation>Nombre de host</translation>
    </message>
    <message>
        <source>IP Address</source>
        <translation>Dirección IP</translation>
    </message>
    <message>
        <source>Hop</source>
        <translation>Salto</translation>
    </message>
    <message>
        <source>Ping Time</source>
        <translation>Tiempo ping</translation>
    </message>
    <message>
        <source>Ping Avg</source>
        <translation>Ping medio</translation>
    </message>
    <message>
        <source>% Loss</source>
        <translation>% Pérdida</translation>
    </message>
    <message>
        <source>Pkts r/s</source>
        <translation>Paq. r/e</translation>
    </message>
    <message>
        <source>Ping best/worst</source>
        <translation>Ping mín/máx</translation>
    </message>
    <message>
        <source>Jitter</source>
        <translation>Jitter</translation>
    </message>
    <message>
        <source>Network</source>
        <translation>Red</translation>
    </message>
    <message>
        <source>excellent~</source>
        <extracomment>A rating: the name before the &quot;~&quot; (it reads in &quot;Link to %s is %s.&quot; and as a cell), then the remark after it (none today). Keep the &quot;~&quot;.</extracomment>
        <translation>excelente~</translation>
    </message>
    <message>
        <source>good~</source>
        <translation>bueno~</translation>
    </message>
    <message>
        <source>average~</source>
        <translation>regular~</translation>
    </message>
    <message>
        <source>below average~</source>
        <translation>deficiente~</translation>
    </message>
    <message>
        <source>poor~</source>
        <translation>malo~</translation>
    </message>
    <message>
        <source>very poor~</source>
        <translation>muy malo~</translation>
    </message>
    <message>
        <source>extremely poor~</source>
        <translation>pésimo~</translation>
    </message>
    <message>
        <source>
There are many reasons for a poor connection, ranging from an older modem to possible bottlenecks occurring on the internet.  Would you like Tarvelin to perform extended diagnostics to try to identify potential problems with the network?</source>
        <extracomment>In the box after a poor grade, under the verdict: the question whose Yes starts the extended diagnostics. Starts with a line break.</extracomment>
        <translation>
Una conexión mala puede tener muchas causas, desde un módem antiguo hasta posibles cuellos de botella en Internet.  ¿Quieres que Tarvelin haga un diagnóstico ampliado para intentar localizar posibles problemas en la red?</translation>
    </message>
    <message>
        <source>Buffer too small</source>
        <extracomment>An outcome of a probe, in the status line</extracomment>
        <translation>Búfer demasiado pequeño</translation>
    </message>
    <message>
        <source>Destination network unreachable</source>
        <translation>Red de destino inalcanzable</translation>
    </message>
    <message>
        <source>Destination host unreachable</source>
        <translation>Host de destino inalcanzable</translation>
    </message>
    <message>
        <source>Destination prot unreachable</source>
        <translation>Protocolo de destino inalcanzable</translation>
    </message>
    <message>
        <source>Destination port unreachable</source>
        <translation>Puerto de destino inalcanzable</translation>
    </message>
    <message>
        <source>Packet too big</source>
        <translation>Paquete demasiado grande</translation>
    </message>
    <message>
        <source>Request timed out</source>
        <translation>Tiempo de espera agotado</translation>
    </message>
    <message>
        <source>Bad request</source>
        <translation>Solicitud incorrecta</translation>
    </message>
    <message>
        <source>Bad route</source>
        <translation>Ruta incorrecta</translation>
    </message>
    <message>
        <source>TTL Expired in transit</source>
        <translation>TTL caducado en tránsito</translation>
    </message>
    <message>
        <source>TTL Expired during reassembly</source>
        <translation>TTL caducado durante el reensamblado</translation>
    </message>
    <message>
        <source>Bad destination</source>
        <translation>Destino incorrecto</translation>
    </message>
    <message>
        <source>Maximum hops exceeded</source>
        <translation>Número máximo de saltos superado</translation>
    </message>
    <message>
        <source>DNS lookup failed</source>
        <translation>Error en la búsqueda DNS</translation>
    </message>
    <message>
        <source>Traceroute aborted</source>
        <translation>Traceroute cancelado</translation>
    </message>
    <message>
        <source>ICMP general failure</source>
        <translation>Error general de ICMP</translation>
    </message>
    <message>
        <source>Test your link to MF</source>
        <extracomment>Tooltip of the Link Test button; MF is the game, Myrefall</extracomment>
        <translation>Prueba tu enlace con MF</translation>
    </message>
    <message>
        <source>Domain name lookup</source>
        <translation>Búsqueda de nombre de dominio</translation>
    </message>
    <message>
        <source>Information about host</source>
        <translation>Información sobre el host</translation>
    </message>
    <message>
        <source>Send an echo request</source>
        <translation>Enviar una solicitud de eco</translation>
    </message>
    <message>
        <source>Trace route to host</source>
        <translation>Trazar la ruta hasta el host</translation>
    </message>
    <message>
        <source>Repeatedly poll listed hosts</source>
        <translation>Sondear repetidamente los hosts de la lista</translation>
    </message>
    <message>
        <source>Myrefall Trace Utility</source>
        <translation>Utilidad de trazado de Myrefall</translation>
    </message>
    <message>
        <source>Tarvelin started.  Press &quot;Link Test&quot; to begin.</source>
        <translation>Tarvelin iniciado.  Pulsa «Probar enlace» para empezar.</translation>
    </message>
    <message>
        <source>* Unknown Host *</source>
        <translation>* Host desconocido *</translation>
    </message>
    <message>
        <source>Pinging ...</source>
        <translation>Haciendo ping ...</translation>
    </message>
    <message>
        <source>Ping Success</source>
        <translation>Ping correcto</translation>
    </message>
    <message>
        <source>Ping error</source>
        <translation>Error de ping</translation>
    </message>
    <message>
        <source>Traceroute failed...</source>
        <translation>Traceroute fallido...</translation>
    </message>
    <message>
        <source>Performing traceroute ...</source>
        <translation>Ejecutando traceroute ...</translation>
    </message>
    <message>
        <source>Traceroute successful</source>
        <translation>Traceroute completado</translation>
    </message>
    <message>
        <source>Aborting Traceroute, standby ...</source>
        <translation>Cancelando el traceroute, espera ...</translation>
    </message>
    <message>
        <source>Performing DNS lookup ...</source>
        <translation>Realizando búsqueda DNS ...</translation>
    </message>
    <message>
        <source>DNS lookup successful</source>
        <translation>Búsqueda DNS correcta</translation>
    </message>
    <message>
        <source>Getting information on %s ...</source>
        <translation>Obteniendo información de %s ...</translation>
    </message>
    <message>
        <source>Query successful</source>
        <translation>Consulta correcta</translation>
    </message>
    <message>
        <source>Continuous ping halted</source>
        <translation>Sondeo continuo detenido</translation>
    </message>
    <message>
        <source>Pinging %s...</source>
        <translation>Haciendo ping a %s...</translation>
    </message>
    <message>
        <source>Link to %s is %s.  </source>
        <translation>El enlace con %s es %s.  </translation>
    </message>
    <message>
        <source>Link Test Results</source>
        <translation>Resultados de la prueba de enlace</translation>
    </message>
    <message>
        <source>Link Test stopped</source>
        <translation>Prueba de enlace detenida</translation>
    </message>
    <message>
        <source>Link Test stopped: the traceroute did not end in time.</source>
        <translation>Prueba de enlace detenida: el traceroute no terminó a tiempo.</translation>
    </message>
    <message>
        <source>Link Test stopped: polling did not end in time.</source>
        <translation>Prueba de enlace detenida: el sondeo no terminó a tiempo.</translation>
    </message>
    <message>
        <source>Link Test stopped after an internal error.</source>
        <translation>Prueba de enlace detenida tras un error interno.</translation>
    </message>
    <message>
        <source>Stop the running Link Test</source>
        <translation>Detener la prueba de enlace en curso</translation>
    </message>
    <message>
        <source>The Link Test could not reach %s: the server name was not found.

Check that this computer is connected to the Internet and that the server name is spelled correctly.</source>
        <translation>La prueba de enlace no pudo llegar a %s: no se encontró el nombre del servidor.

Comprueba que este equipo está conectado a Internet y que el nombre del servidor está bien escrito.</translation>
    </message>
    <message>
        <source>The Link Test could not test %s: this computer does not allow Tarvelin to send echo requests (ping).

Ask the administrator of this computer to include your group in the system&apos;s net.ipv4.ping_group_range setting (sysctl), then try again.</source>
        <translation>La prueba de enlace no pudo probar %s: este equipo no permite a Tarvelin enviar solicitudes de eco (ping).

Pide al administrador de este equipo que incluya tu grupo en el ajuste net.ipv4.ping_group_range del sistema (sysctl) y vuelve a intentarlo.</translation>
    </message>
    <message>
        <source>The Link Test could not reach %s: it did not answer (%s).

Check that this computer is connected to the Internet, that the server name is right and that the server is up. A firewall may also block echo requests (ping).</source>
        <translation>La prueba de enlace no pudo llegar a %s: no respondió (%s).

Comprueba que este equipo está conectado a Internet, que el nombre del servidor es correcto y que el servidor está en marcha. Un cortafuegos también puede bloquear las solicitudes de eco (ping).</translation>
    </message>
    <message>
        <source>Extended Link Diagnostics Results</source>
        <translation>Resultados del diagnóstico ampliado del enlace</translation>
    </message>
    <message>
        <source>Communicating with the following hosts along the route to %s yielded results that were below average or worse.  Right-click any host in the list to get more information about it.</source>
        <translation>Los siguientes hosts de la ruta hasta %s dieron resultados por debajo de la media o peores.  Haz clic con el botón derecho en cualquier host de la lista para obtener más información sobre él.</translation>
    </message>
    <message>
        <source>You may also have been given an unsatisfactory rating because %d hosts were used to route the information to the destination.</source>
        <translation>La calificación insatisfactoria también puede deberse a que hicieron falta %d hosts para llevar los datos hasta el destino.</translation>
    </message>
    <message>
        <source>&amp;Remove from History</source>
        <translation>Quitar del &amp;historial</translation>
    </message>
    <message>
        <source>&amp;Poll...</source>
        <translation>&amp;Sondeo continuo...</translation>
    </message>
    <message>
        <source>&amp;Stop Polling...</source>
        <translation>&amp;Detener sondeo...</translation>
    </message>
    <message>
        <source>&amp;Who is %s ?</source>
        <translation>&amp;Whois de %s</translation>
    </message>
    <message>
        <source>Show &amp;timeline</source>
        <translation>Ver línea de &amp;tiempo</translation>
    </message>
    <message>
        <source>Copy for &amp;sharing</source>
        <translation>Copiar para co&amp;mpartir</translation>
    </message>
    <message>
        <source>Extended Information</source>
        <translation>Información ampliada</translation>
    </message>
    <message>
        <source>Link Diagnostics Report</source>
        <translation>Informe del diagnóstico del enlace</translation>
    </message>
    <message>
        <source>&amp;Copy to Clipboard</source>
        <translation>&amp;Copiar al portapapeles</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>C&amp;errar</translation>
    </message>
    <message>
        <source>About Tarvelin</source>
        <translation>Acerca de Tarvelin</translation>
    </message>
    <message>
        <source>Tarvelin   Ver. %s</source>
        <translation>Tarvelin   Versión %s</translation>
    </message>
    <message>
        <source>Ping/Traceroute Options</source>
        <translation>Opciones de ping/traceroute</translation>
    </message>
</context>
<context>
    <name>Toolbar</name>
    <message>
        <source>Link test</source>
        <translation>Probar enlace</translation>
    </message>
    <message>
        <source>Link
test</source>
        <comment>tile</comment>
        <translation>Probar
enlace</translation>
    </message>
    <message>
        <source>Trace route</source>
        <translation>Trazar ruta</translation>
    </message>
    <message>
        <source>Trace
route</source>
        <comment>tile</comment>
        <translation>Trazar
ruta</translation>
    </message>
    <message>
        <source>Ping</source>
        <translation>Ping</translation>
    </message>
    <message>
        <source>Ping</source>
        <comment>tile</comment>
        <translation>Ping</translation>
    </message>
    <message>
        <source>Whois</source>
        <translation>Whois</translation>
    </message>
    <message>
        <source>Whois</source>
        <comment>tile</comment>
        <translation>Whois</translation>
    </message>
    <message>
        <source>Poll</source>
        <translation>Sondeo</translation>
    </message>
    <message>
        <source>Poll</source>
        <comment>tile</comment>
        <translation>Sondeo</translation>
    </message>
    <message>
        <source>Stop Test</source>
        <translation>Parar prueba</translation>
    </message>
    <message>
        <source>Stop
Test</source>
        <comment>tile</comment>
        <translation>Parar
prueba</translation>
    </message>
    <message>
        <source>Abort Trace</source>
        <translation>Parar traza</translation>
    </message>
    <message>
        <source>Abort
Trace</source>
        <comment>tile</comment>
        <translation>Parar
traza</translation>
    </message>
    <message>
        <source>DNS</source>
        <translation>DNS</translation>
    </message>
    <message>
        <source>DNS</source>
        <comment>tile</comment>
        <translation>DNS</translation>
    </message>
    <message>
        <source>Stop Poll</source>
        <translation>Parar sondeo</translation>
    </message>
    <message>
        <source>Stop
Poll</source>
        <comment>tile</comment>
        <translation>Parar
sondeo</translation>
    </message>
    <message>
        <source>HomePage</source>
        <extracomment>The web-site button&apos;s picture, under the game&apos;s name: the game&apos;s web site</extracomment>
        <translation>Página web</translation>
    </message>
</context>
<context>
    <name>Whois</name>
    <message>
        <source>Who is failed: %s has no host name to ask about</source>
        <translation>Whois fallido: %s no tiene un nombre de host por el que preguntar</translation>
    </message>
    <message>
        <source>Who is failed: &quot;%s&quot; has no dot, so it names no domain</source>
        <translation>Whois fallido: «%s» no tiene ningún punto, así que no nombra ningún dominio</translation>
    </message>
    <message>
        <source>Who is failed: the host name holds characters that cannot be sent</source>
        <translation>Whois fallido: el nombre de host contiene caracteres que no se pueden enviar</translation>
    </message>
    <message>
        <source>Who is failed: the WHOIS server %s could not be found</source>
        <translation>Whois fallido: no se encontró el servidor WHOIS %s</translation>
    </message>
    <message>
        <source>Who is failed: no network socket could be made (%s)</source>
        <translation>Whois fallido: no se pudo crear un socket de red (%s)</translation>
    </message>
    <message>
        <source>Who is failed: the WHOIS server %s refused the connection (port %s)</source>
        <translation>Whois fallido: el servidor WHOIS %s rechazó la conexión (puerto %s)</translation>
    </message>
    <message>
        <source>Who is failed: the WHOIS server %s did not answer the connection within %s seconds</source>
        <translation>Whois fallido: el servidor WHOIS %s no respondió a la conexión en %s segundos</translation>
    </message>
    <message>
        <source>Who is failed: no connection to the WHOIS server %s (%s)</source>
        <translation>Whois fallido: no hay conexión con el servidor WHOIS %s (%s)</translation>
    </message>
    <message>
        <source>Who is failed: the query could not be sent to %s (%s)</source>
        <translation>Whois fallido: no se pudo enviar la consulta a %s (%s)</translation>
    </message>
    <message>
        <source>Who is failed: no reply from %s within %s seconds</source>
        <translation>Whois fallido: sin respuesta de %s en %s segundos</translation>
    </message>
    <message>
        <source>Who is failed: the connection to %s broke off (%s)</source>
        <translation>Whois fallido: se cortó la conexión con %s (%s)</translation>
    </message>
    <message>
        <source>Who is cancelled</source>
        <translation>Whois cancelado</translation>
    </message>
    <message>
        <source>Who is failed</source>
        <translation>Whois fallido</translation>
    </message>
</context>
<context>
    <name>tarvelin::AboutBox</name>
    <message>
        <source>Written by the Tarvelin developers</source>
        <translation>Escrito por los desarrolladores de Tarvelin</translation>
    </message>
    <message>
        <source>Tarvelin is free for every Myrefall player to use and to pass on whole. It may not be sold.</source>
        <translation>Cualquier jugador de Myrefall puede usar Tarvelin gratis y pasarlo completo a otros. No se puede vender.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>Aceptar</translation>
    </message>
</context>
<context>
    <name>tarvelin::CommandBar</name>
    <message>
        <source>Toolbar</source>
        <translation>Barra de herramientas</translation>
    </message>
    <message>
        <source>Host</source>
        <translation>Host</translation>
    </message>
    <message>
        <source>Host name or address to test</source>
        <translation>Nombre de host o dirección que probar</translation>
    </message>
</context>
<context>
    <name>tarvelin::MainWindow</name>
    <message>
        <source>Results</source>
        <translation>Resultados</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Archivo</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>&amp;Salir</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>&amp;Edición</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Copiar</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Ver</translation>
    </message>
    <message>
        <source>&amp;Timeline...</source>
        <translation>Línea de &amp;tiempo...</translation>
    </message>
    <message>
        <source>&amp;Options</source>
        <translation>&amp;Opciones</translation>
    </message>
    <message>
        <source>&amp;Advanced</source>
        <translation>&amp;Avanzado</translation>
    </message>
    <message>
        <source>&amp;Settings...</source>
        <translation>&amp;Configuración...</translation>
    </message>
    <message>
        <source>&amp;About</source>
        <translation>Acer&amp;ca de</translation>
    </message>
    <message>
        <source>Status line</source>
        <translation>Línea de estado</translation>
    </message>
    <message>
        <source>Link Test progress</source>
        <translation>Progreso de la prueba de enlace</translation>
    </message>
    <message>
        <source>Open &amp;Recording...</source>
        <translation>Abrir &amp;grabación...</translation>
    </message>
    <message>
        <source>Open Recording</source>
        <translation>Abrir grabación</translation>
    </message>
    <message>
        <source>Recordings (*.sqlite *.db);;All files (*)</source>
        <translation>Grabaciones (*.sqlite *.db);;Todos los archivos (*)</translation>
    </message>
    <message>
        <source>The recording could not be opened.</source>
        <translation>No se pudo abrir la grabación.</translation>
    </message>
</context>
<context>
    <name>tarvelin::OptionsDialog</name>
    <message>
        <source>Operation Timeout (ms)</source>
        <translation>Tiempo de espera (ms)</translation>
    </message>
    <message>
        <source>Continuous ping delay (ms)</source>
        <translation>Pausa del sondeo (ms)</translation>
    </message>
    <message>
        <source>The pause after each polled host. Whatever it says, polling sends no host more than ten echoes a second.</source>
        <translation>La pausa tras cada host sondeado. Sea cual sea, el sondeo no envía a ningún host más de diez ecos por segundo.</translation>
    </message>
    <message>
        <source>Ping buffer (in bytes)</source>
        <translation>Búfer de ping (bytes)</translation>
    </message>
    <message>
        <source>Ping TTL</source>
        <translation>TTL del ping</translation>
    </message>
    <message>
        <source>Traceroute ping retries</source>
        <translation>Reintentos de traceroute</translation>
    </message>
    <message>
        <source>Traceroute max hops</source>
        <translation>Saltos máx. de traceroute</translation>
    </message>
    <message>
        <source>Reverse DNS Lookups</source>
        <translation>Búsquedas DNS inversas</translation>
    </message>
    <message>
        <source>Skip first hop of Traceroute</source>
        <translation>Omitir el primer salto</translation>
    </message>
    <message>
        <source>Automatic</source>
        <translation>Automático</translation>
    </message>
    <message>
        <source>IPv4 only</source>
        <translation>Solo IPv4</translation>
    </message>
    <message>
        <source>IPv6 only</source>
        <translation>Solo IPv6</translation>
    </message>
    <message>
        <source>&amp;Addresses</source>
        <translation>&amp;Direcciones</translation>
    </message>
    <message>
        <source>ICMP echo</source>
        <translation>Eco ICMP</translation>
    </message>
    <message>
        <source>UDP port</source>
        <translation>Puerto UDP</translation>
    </message>
    <message>
        <source>TCP port</source>
        <translation>Puerto TCP</translation>
    </message>
    <message>
        <source>ICMP echo, as ping does; or a UDP datagram or a TCP connection to the port the game uses, for networks that treat echoes apart</source>
        <translation>Eco ICMP, como hace ping; o un datagrama UDP o una conexión TCP al puerto que usa el juego, para redes que tratan los ecos aparte</translation>
    </message>
    <message>
        <source>Probe &amp;with</source>
        <translation>Sondear &amp;con</translation>
    </message>
    <message>
        <source>P&amp;ort</source>
        <translation>P&amp;uerto</translation>
    </message>
    <message>
        <source>Quick</source>
        <translation>Rápida</translation>
    </message>
    <message>
        <source>30 s</source>
        <translation>30 s</translation>
    </message>
    <message>
        <source>2 min</source>
        <translation>2 min</translation>
    </message>
    <message>
        <source>5 min</source>
        <translation>5 min</translation>
    </message>
    <message>
        <source>How long the Link Test&apos;s basic test runs: quick (thirty echoes), or ten echoes a second for 30 seconds, 2 or 5 minutes, which shows lag that comes and goes</source>
        <translation>Cuánto dura la prueba básica de la prueba de enlace: rápida (treinta ecos) o diez ecos por segundo durante 30 segundos, 2 o 5 minutos, lo que revela el lag intermitente</translation>
    </message>
    <message>
        <source>&amp;Link Test</source>
        <translation>Du&amp;ración</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>A UDP or TCP probe needs the port the game uses: a number from 1 to 65535.</source>
        <translation>Un sondeo UDP o TCP necesita el puerto que usa el juego: un número de 1 a 65535.</translation>
    </message>
    <message>
        <source>%1 takes a number from %2 to %3.</source>
        <extracomment>%1: the field&apos;s label, &quot;Ping TTL&quot;; %2 and %3: the smallest and the largest number</extracomment>
        <translation>%1 admite un número de %2 a %3.</translation>
    </message>
    <message>
        <source>  The first hop is skipped, so a trace starts at hop %1.</source>
        <translation>  Se omite el primer salto, así que el traceroute empieza en el salto %1.</translation>
    </message>
    <message>
        <source>  No echo can carry more than %1 bytes.</source>
        <translation>  Ningún eco puede llevar más de %1 bytes.</translation>
    </message>
    <message>
        <source>&amp;Slow answer (ms)</source>
        <translation>&amp;Lenta desde (ms)</translation>
    </message>
    <message>
        <source>An answer this late or later counts as a bad probe, as a lost one does; 0: only lost probes are bad</source>
        <translation>Una respuesta así de tardía o más cuenta como sondeo malo, igual que uno perdido; 0: solo los sondeos perdidos son malos</translation>
    </message>
    <message>
        <source>&amp;Bad probes to alert</source>
        <translation>Alertar &amp;tras</translation>
    </message>
    <message>
        <source>Bad probes of the host in a row that raise an alert</source>
        <translation>Sondeos malos del host seguidos que disparan una alerta</translation>
    </message>
    <message>
        <source>&amp;Good probes to clear</source>
        <translation>&amp;Anular tras</translation>
    </message>
    <message>
        <source>Good probes in a row that clear it, so that one good answer in a bad spell does not</source>
        <translation>Sondeos buenos seguidos que la anulan, para que no lo haga una sola respuesta buena en una mala racha</translation>
    </message>
    <message>
        <source>Loss al&amp;ert (%)</source>
        <translation>&amp;Pérdida desde (%)</translation>
    </message>
    <message>
        <source>The share of the last probes lost here and there that raises the loss alert; it clears at half of it. 0: no loss alert</source>
        <translation>La parte de los últimos sondeos perdidos aquí y allá que dispara la alerta de pérdida; se anula a la mitad. 0: sin alerta de pérdida</translation>
    </message>
    <message>
        <source>O&amp;f the last probes</source>
        <translation>De los últi&amp;mos</translation>
    </message>
    <message>
        <source>How many of the last probes the loss alert looks at</source>
        <translation>Cuántos de los últimos sondeos mira la alerta de pérdida</translation>
    </message>
    <message>
        <source>Alerts</source>
        <translation>Alertas</translation>
    </message>
    <message>
        <source>While polling, when the host itself starts and stops losing probes or answering slowly; the monitor reads the same rules</source>
        <translation>Durante el sondeo: cuándo el propio host empieza y deja de perder sondeos o de responder despacio; el monitor lee las mismas reglas</translation>
    </message>
    <message>
        <source>Desktop &amp;notifications</source>
        <translation>&amp;Notificaciones</translation>
    </message>
    <message>
        <source>Show the alerts as the desktop&apos;s notifications</source>
        <translation>Mostrar las alertas como notificaciones del escritorio</translation>
    </message>
</context>
<context>
    <name>tarvelin::ResultsDialog</name>
    <message>
        <source>The report is still useful to your provider: it shows that the route up to the game server is clear.  The game&apos;s support is reached through its web site, %1 (the button beside the host box).</source>
        <translation>El informe sigue siendo útil para tu proveedor: muestra que la ruta hasta el servidor del juego está despejada.  Al soporte del juego se llega desde su web, %1 (el botón junto al cuadro del host).</translation>
    </message>
    <message>
        <source>The report is still useful to your provider, which can pass it on to the network concerned.  If the game still lags, the game&apos;s support is reached through its web site, %1.</source>
        <translation>El informe sigue siendo útil para tu proveedor, que puede reenviarlo a la red afectada.  Si el juego sigue con lag, al soporte del juego se llega desde su web, %1.</translation>
    </message>
    <message>
        <source>Domain</source>
        <extracomment>Columns of the weak hosts&apos; list</extracomment>
        <translation>Dominio</translation>
    </message>
    <message>
        <source>IP Address</source>
        <translation>Dirección IP</translation>
    </message>
    <message>
        <source>Rating</source>
        <translation>Calificación</translation>
    </message>
    <message>
        <source>Finding</source>
        <translation>Diagnóstico</translation>
    </message>
    <message>
        <source>&amp;View Report</source>
        <translation>&amp;Ver informe</translation>
    </message>
    <message>
        <source>&amp;E-Mail Report</source>
        <translation>Enviar por &amp;correo</translation>
    </message>
    <message>
        <source>to your provider (no address found: the mail program asks for it)</source>
        <translation>a tu proveedor (no se encontró la dirección: el programa de correo te la pedirá)</translation>
    </message>
    <message>
        <source>to %1</source>
        <translation>a %1</translation>
    </message>
    <message>
        <source>Opens the report in your mail program, %1</source>
        <extracomment>%1: whom it goes to, &quot;to support@provider.example&quot;</extracomment>
        <translation>Abre el informe en tu programa de correo, %1</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>No mail program could be started for the report.  Use &quot;View Report&quot; and copy the report to the clipboard to send it yourself.</source>
        <translation>No se pudo abrir ningún programa de correo para el informe.  Usa «Ver informe» y copia el informe al portapapeles para enviarlo tú mismo.</translation>
    </message>
</context>
<context>
    <name>tarvelin::TimelineChart</name>
    <message>
        <source>Timeline chart</source>
        <translation>Gráfico de la línea de tiempo</translation>
    </message>
    <message>
        <source>No polled host yet: poll the list to fill the timeline.</source>
        <translation>Aún no hay ningún host sondeado: sondea la lista para llenar la línea de tiempo.</translation>
    </message>
    <message>
        <source>lane = %1</source>
        <extracomment>Under the lanes of the whole route: the height of one lane</extracomment>
        <translation>carril = %1</translation>
    </message>
    <message>
        <source>fastest to slowest answer</source>
        <extracomment>The saved chart&apos;s legend</extracomment>
        <translation>de la respuesta más rápida a la más lenta</translation>
    </message>
    <message>
        <source>average</source>
        <translation>media</translation>
    </message>
    <message>
        <source>lost echoes</source>
        <translation>ecos perdidos</translation>
    </message>
    <message>
        <source> (%1 to %2)</source>
        <extracomment>Hover text: the fastest and the slowest answer</extracomment>
        <translation> (de %1 a %2)</translation>
    </message>
    <message>
        <source>%1 of %2 lost</source>
        <translation>%1 de %2 perdidos</translation>
    </message>
</context>
<context>
    <name>tarvelin::TimelineWindow</name>
    <message>
        <source>Timeline</source>
        <translation>Línea de tiempo</translation>
    </message>
    <message>
        <source>Host</source>
        <translation>Host</translation>
    </message>
    <message>
        <source>Time range</source>
        <translation>Intervalo</translation>
    </message>
    <message>
        <source>Last minute</source>
        <translation>Último minuto</translation>
    </message>
    <message>
        <source>Last 10 minutes</source>
        <translation>Últimos 10 minutos</translation>
    </message>
    <message>
        <source>Last hour</source>
        <translation>Última hora</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Todo</translation>
    </message>
    <message>
        <source>Save &amp;PNG...</source>
        <translation>Guardar &amp;PNG...</translation>
    </message>
    <message>
        <source>Export &amp;CSV...</source>
        <translation>Exportar &amp;CSV...</translation>
    </message>
    <message>
        <source>&amp;Host:</source>
        <translation>&amp;Host:</translation>
    </message>
    <message>
        <source>&amp;Range:</source>
        <translation>&amp;Intervalo:</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Cerrar</translation>
    </message>
    <message>
        <source>Close the timeline (Esc, Ctrl+W)</source>
        <translation>Cerrar la línea de tiempo (Esc, Ctrl+W)</translation>
    </message>
    <message>
        <source>Whole route</source>
        <translation>Toda la ruta</translation>
    </message>
    <message>
        <source>Round-trip times of %1, %2 to %3 (%4)</source>
        <extracomment>The saved chart&apos;s caption: the host, the range&apos;s start, its end, the offset from UTC</extracomment>
        <translation>Tiempos de ida y vuelta de %1, del %2 al %3 (%4)</translation>
    </message>
    <message>
        <source>Could not write %1.</source>
        <translation>No se pudo escribir %1.</translation>
    </message>
    <message>
        <source>Save timeline as PNG</source>
        <translation>Guardar la línea de tiempo como PNG</translation>
    </message>
    <message>
        <source>PNG images (*.png)</source>
        <translation>Imágenes PNG (*.png)</translation>
    </message>
    <message>
        <source>Export timeline samples</source>
        <translation>Exportar las muestras de la línea de tiempo</translation>
    </message>
    <message>
        <source>CSV files (*.csv)</source>
        <translation>Archivos CSV (*.csv)</translation>
    </message>
    <message>
        <source>Last 6 hours</source>
        <translation>Últimas 6 horas</translation>
    </message>
    <message>
        <source>Last day</source>
        <translation>Último día</translation>
    </message>
    <message>
        <source>Last week</source>
        <translation>Última semana</translation>
    </message>
    <message>
        <source>Target</source>
        <translation>Destino</translation>
    </message>
    <message>
        <source>&amp;Target:</source>
        <translation>&amp;Destino:</translation>
    </message>
    <message>
        <source>&amp;Earlier</source>
        <translation>&amp;Anterior</translation>
    </message>
    <message>
        <source>Show the stretch before this one</source>
        <translation>Mostrar el tramo anterior</translation>
    </message>
    <message>
        <source>&amp;Later</source>
        <translation>&amp;Siguiente</translation>
    </message>
    <message>
        <source>Show the stretch after this one</source>
        <translation>Mostrar el tramo siguiente</translation>
    </message>
    <message>
        <source>Timeline of %1</source>
        <translation>Línea de tiempo de %1</translation>
    </message>
    <message>
        <source>No probes in this range.</source>
        <translation>No hay sondeos en este intervalo.</translation>
    </message>
    <message>
        <source>%1 to %2</source>
        <translation>del %1 al %2</translation>
    </message>
    <message>
        <source>the route to %1</source>
        <extracomment>The saved chart&apos;s caption for a recording&apos;s whole route: the target</extracomment>
        <translation>la ruta a %1</translation>
    </message>
    <message>
        <source>%1 on the route to %2</source>
        <extracomment>The saved chart&apos;s caption for one host of a recording: the host, the target</extracomment>
        <translation>%1 en la ruta a %2</translation>
    </message>
</context>
</TS>
